#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace stereoprobe::fuzz {

// What the ground-truth reader must make of any bytes, checked against a plain reading:
//  - it returns (sanitizers catch a crash or a read outside the bytes);
//  - a refusal's reason is one line that starts "cannot read <name>: ";
//  - an accepted truth has a size within 1..2048 x 1..1536, width x height values, and each
//    value bit for bit as a plain reading gives it: for PFM the floats at the end of the file
//    in the byte order of the scale's sign, non-finite ones NaN; for PNG, Qt's decoding made
//    64-bit RGBA, the red channel at the depth the header names (bits 16: value / 256, else
//    value / 257), 0 NaN;
//  - the frames' size given as expected is accepted exactly when it is the truth's, and an
//    explicit scale divides every value, in double, rounded once to float.
// "" when every check holds, otherwise one line saying what broke.
std::string checkTruthReader(std::span<const uint8_t> bytes);

struct TruthSeed {
  std::string name;
  std::vector<uint8_t> bytes;
};
// Small files of every accepted form (PFM grey and colour in both byte orders, 8- and 16-bit
// PNG, grey and colour), written by the project's own writers.
std::vector<TruthSeed> truthSeeds();

}  // namespace stereoprobe::fuzz
