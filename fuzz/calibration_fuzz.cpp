// libFuzzer entry point: every input is a calibration file's bytes (fuzz/calibration_checks.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/calibration_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string problem =
      stereoprobe::fuzz::checkCalibrationReaders(std::span<const uint8_t>(data, size));
  if (!problem.empty()) {
    std::fprintf(stderr, "calibration reader invariant broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
