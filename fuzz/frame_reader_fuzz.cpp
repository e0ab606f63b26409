// libFuzzer entry point: every input is a file handed to the frame reader.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "fuzz/reader_harness.h"

namespace {

// A full sweep of both 36 MiB arrays costs about as much as a few hundred small inputs, so it
// runs once in a while; the column checks of every accepted frame catch the near misses at once.
constexpr int32_t kSweepEvery = 1000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static stereoprobe::fuzz::ReaderHarness harness(kSweepEvery);
  const std::string problem = harness.check(std::span<const uint8_t>(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "frame reader invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
