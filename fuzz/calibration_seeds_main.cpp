// Writes the calibration fuzzer's seeds into a folder: stereoprobe-calibration-seeds DIR.
#include <cstdio>
#include <exception>
#include <string>

#include "fuzz/calibration_checks.h"
#include "tools/samples/bmp_writer.h"

// Joins each seed's name to the folder argument and writes it there. The first exception ends the
// run with exit code 1, leaving earlier files in place; a wrong argument count gives 2.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: stereoprobe-calibration-seeds DIR\n", stderr);
    return 2;
  }
  try {
    for (const auto& seed : stereoprobe::fuzz::calibrationSeeds()) {
      stereoprobe::samples::writeFile(std::string(argv[1]) + "/" + seed.name, seed.bytes);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stereoprobe-calibration-seeds: %s\n", error.what());
    return 1;
  }
  return 0;
}
