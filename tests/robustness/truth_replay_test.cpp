// The ground-truth fuzzer's checks (fuzz/truth_checks.h) in the ordinary suite: every seed, each
// accepted, and every cut and every single-byte change of every seed, refused or read exactly
// as a plain reading reads it.
#include <gtest/gtest.h>

#include <vector>

#include "fuzz/truth_checks.h"
#include "io/ground_truth.h"

namespace stereoprobe::fuzz {
namespace {

TEST(TruthFuzzReplay, SeedsAreReadAndTheirCutsAndChangesKeepTheChecks) {
  for (const TruthSeed& seed : truthSeeds()) {
    SCOPED_TRACE(seed.name);
    ASSERT_TRUE(io::decodeGroundTruth(seed.bytes, seed.name).loaded());

    EXPECT_EQ("", checkTruthReader(seed.bytes));
    for (size_t length = 0; length < seed.bytes.size(); ++length) {
      const std::vector<uint8_t> cut(seed.bytes.begin(), seed.bytes.begin() + long(length));
      ASSERT_EQ("", checkTruthReader(cut)) << "cut at " << length;
    }
    for (size_t at = 0; at < seed.bytes.size(); ++at) {
      std::vector<uint8_t> changed = seed.bytes;
      changed[at] ^= 0x5a;
      ASSERT_EQ("", checkTruthReader(changed)) << "byte " << at << " changed";
    }
  }
}

}  // namespace
}  // namespace stereoprobe::fuzz
