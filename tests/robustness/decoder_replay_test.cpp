// The frame decoder fuzzer's checks (fuzz/decoder_harness.h) in the ordinary suite: its seeds,
// which must still get the verdict each was made for, then the frame reader's seeds and every
// input either fuzzer ever found, whose verdicts the checks work out themselves. The full sweep
// of both arrays runs after every input, so a stray write is caught by the input that made it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/decoder_harness.h"
#include "fuzz/decoder_seeds.h"
#include "fuzz/seed_corpus.h"

namespace stereoprobe::fuzz {
namespace {

constexpr int32_t kSweepEveryRun = 1;

std::vector<uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DecoderReplay, EverySeedGetsItsVerdictAndPassesTheFuzzersChecks) {
  DecoderHarness harness(kSweepEveryRun);

  for (const Seed& seed : decoderSeedCorpus()) {
    SCOPED_TRACE(seed.name);

    EXPECT_EQ("", harness.check(seed.bytes));
    EXPECT_EQ(seed.accepted, harness.lastVerdict().accepted()) << harness.lastVerdict().reason;
  }
}

TEST(DecoderReplay, TheReadersSeedsAndEveryFoundInputPassTheFuzzersChecks) {
  DecoderHarness harness(kSweepEveryRun);
  std::vector<Seed> inputs = seedCorpus();
  for (const auto& entry : std::filesystem::directory_iterator(STEREOPROBE_FUZZ_FOUND_DIR)) {
    if (entry.path().extension() == ".md") continue;
    inputs.push_back({entry.path().filename().string(), readAll(entry.path()), false});
  }

  for (const Seed& input : inputs) {
    SCOPED_TRACE(input.name);

    EXPECT_EQ("", harness.check(input.bytes));
  }
}

}  // namespace
}  // namespace stereoprobe::fuzz
