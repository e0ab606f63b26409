// The fuzzer's checks (fuzz/reader_harness.h) in the ordinary suite: the seed corpus, so that
// the seeds still reach both verdicts and the checks still hold on them, and every input the
// fuzzer ever found, so that a fixed fault stays fixed. The full sweep of both arrays runs after
// every file, so a stray write is caught by the file that made it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/reader_harness.h"
#include "fuzz/seed_corpus.h"

namespace stereoprobe::fuzz {
namespace {

constexpr int32_t kSweepEveryRun = 1;

std::vector<uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The seeds with the verdict each must get, then every file kept in fuzz_found/ (but its
// README), whose verdict the checks themselves work out from the bytes.
std::vector<Seed> replayedInputs() {
  std::vector<Seed> inputs = seedCorpus();
  for (const auto& entry : std::filesystem::directory_iterator(STEREOPROBE_FUZZ_FOUND_DIR)) {
    if (entry.path().extension() == ".md") continue;
    const std::vector<uint8_t> bytes = readAll(entry.path());
    inputs.push_back({entry.path().filename().string(), bytes, expectedFrame(bytes).accepted});
  }
  return inputs;
}

TEST(FuzzReplay, EverySeedAndEveryFoundInputPassesTheFuzzersChecks) {
  ReaderHarness harness(kSweepEveryRun);

  for (const Seed& input : replayedInputs()) {
    SCOPED_TRACE(input.name);

    EXPECT_EQ("", harness.check(input.bytes));
    EXPECT_EQ(input.accepted, harness.lastVerdict().accepted());
  }
}

}  // namespace
}  // namespace stereoprobe::fuzz
