#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace stereoprobe::fuzz {

struct Seed {
  std::string name;            // a file name without extension, saying what the file is
  std::vector<uint8_t> bytes;  // the whole file
  bool accepted;               // whether the reader takes it as a frame
};

// The frame reader's seed corpus: small files that reach every branch of the reader at once
// (each padding remainder, cut-off files, every refused form), so the fuzzer spends its time on
// their neighbours. Small, because the fuzzer's speed falls with input length.
std::vector<Seed> seedCorpus();

}  // namespace stereoprobe::fuzz
