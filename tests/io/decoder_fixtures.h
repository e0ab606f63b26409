#pragma once

#include <cstdint>
#include <string>

#include "core/stereo_pair.h"
#include "tools/samples/bmp_writer.h"

namespace stereoprobe::io::fixtures {

// A zero-filled pair with the start-up values.
PairPtr freshPair();

// Random dots with channels in steps of 50 (0..250): 216 colours, few enough for any palette
// form, and every channel leaves room for the 16-bit cases' "+ 1".
samples::Image fewColours(int32_t width, int32_t height, uint32_t seed);

// "" when the side holds the image (x, y as the picture, y from the bottom), otherwise the first
// sample that differs.
std::string differences(const TStereoPair& pair, Side side, const samples::Image& expected);

}  // namespace stereoprobe::io::fixtures
