// The calibration fuzzer's checks (fuzz/calibration_checks.h) in the ordinary suite: every seed,
// every cut and every single-byte change of every seed, and every input the fuzzer ever found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/calibration_checks.h"

namespace stereoprobe::fuzz {
namespace {

TEST(CalibrationFuzzReplay, SeedsTheirCutsAndChangesKeepTheChecks) {
  for (const CalibrationSeed& seed : calibrationSeeds()) {
    SCOPED_TRACE(seed.name);

    EXPECT_EQ("", checkCalibrationReaders(seed.bytes));
    // The whole seed is checked above, so the cuts run from no bytes at all to one byte short of
    // the end. ASSERT stops the test at the first failing length, which the message gives.
    for (size_t length = 0; length < seed.bytes.size(); ++length) {
      const std::vector<uint8_t> cut(seed.bytes.begin(), seed.bytes.begin() + long(length));
      ASSERT_EQ("", checkCalibrationReaders(cut)) << "cut at " << length;
    }
    for (size_t at = 0; at < seed.bytes.size(); ++at) {
      // XOR with a non-zero value never gives the old byte back, so each pass really changes the
      // seed: 0x41 becomes 0x1b, 0x40 and 0x61 in turn.
      for (const uint8_t change : {0x5a, 0x01, 0x20}) {
        std::vector<uint8_t> changed = seed.bytes;
        changed[at] ^= change;
        ASSERT_EQ("", checkCalibrationReaders(changed)) << "byte " << at << " changed by " << int(change);
      }
    }
  }
}

TEST(CalibrationFuzzReplay, InputsTheFuzzerFoundKeepTheChecks) {
  for (const auto& entry : std::filesystem::directory_iterator(STEREOPROBE_FUZZ_FOUND_DIR)) {
    // The decoder and frame reader replays read the same folder, so the prefix picks out the
    // inputs meant for the calibration readers and passes over everything else.
    if (!entry.path().filename().string().starts_with("calibration_fuzz-")) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    EXPECT_EQ("", checkCalibrationReaders(bytes));
  }
}

}  // namespace
}  // namespace stereoprobe::fuzz
