// Loading frames over and over costs no memory: the pair is allocated once and every load
// writes into it in place, so resident memory after the last of 200 loads is what it was after
// the tenth, by which time both sides have held the largest frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/frame_reader.h"
#include "core/stereo_pair.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::testing {
namespace {

constexpr int32_t kLoads = 200;
constexpr int32_t kSettledAfter = 10;
constexpr int64_t kAllowedGrowth = 4 << 20;  // bytes: allocator noise, not one frame per load
constexpr int64_t kResidentLimit = int64_t{200} << 20;  // bytes, with two 2048 x 1536 frames



TEST(LoadMemory, TwoHundredLoadsOfAlternatingSidesAndSizesDoNotGrowResidentMemory) {
  const TempDir folder;
  // Each file goes into the left and then the right side, the largest first, so by the tenth
  // load both sides have been filled in full; the cut-off file also takes the path that stores
  // -1 past the end.
  std::vector<std::string> files = {
      folder.writeBmp("largest.bmp", samples::randomDotImage(2048, 1536)),
      folder.writeBmp("vga.bmp", samples::randomDotImage(640, 480)),
      folder.writeBmp("odd.bmp", samples::randomDotImage(1023, 767)),
      folder.writeBmp("one.bmp", samples::randomDotImage(1, 1)),
  };
  std::vector<uint8_t> cut = samples::encodeBmp(samples::randomDotImage(2047, 1535));
  cut.resize(cut.size() / 2);
  files.push_back(folder.write("cut.bmp", cut));
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  int64_t settled = 0;
  int32_t accepted = 0;

  for (int32_t load = 1; load <= kLoads; ++load) {
    const Side side = load % 2 == 1 ? Side::Left : Side::Right;
    const std::string& file = files[(load - 1) / 2 % files.size()];
    accepted += loadFrame(file, *pair, side).accepted();
    if (load == kSettledAfter) settled = residentBytes();
  }
  const int64_t last = residentBytes();

  EXPECT_EQ(kLoads, accepted);
  ASSERT_GT(settled, 0);
  // Under AddressSanitizer every freed block waits in a quarantine before it is reused and the
  // shadow memory is no part of the program's own use: there the 200 loads look for leaks and
  // bad accesses, and the figures are checked in the ordinary build.
  if (!underAddressSanitizer()) {
    EXPECT_LE(last - settled, kAllowedGrowth) << "after load " << kSettledAfter << ": "
                                              << settled << " bytes, after load " << kLoads
                                              << ": " << last;
    EXPECT_LT(last, kResidentLimit);
  }
}

}  // namespace
}  // namespace stereoprobe::testing
