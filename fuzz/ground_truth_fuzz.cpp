// libFuzzer entry point: every input is a ground-truth file's bytes (fuzz/truth_checks.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/truth_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem =
      stereoprobe::fuzz::checkTruthReader(std::span<const uint8_t>(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "ground truth reader invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
