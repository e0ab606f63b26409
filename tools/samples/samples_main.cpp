// Writes a random-dot stereo pair as two 24-bit BMP files.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "tools/samples/random_dot.h"

namespace {

constexpr const char* kUsage =
    "usage: stereoprobe-samples LEFT.bmp RIGHT.bmp [--width W] [--height H] [--seed S]\n"
    "                           [--background-shift I] [--square-shift I] [--square-size N]\n"
    "Writes a random-dot stereo pair (default 640 x 480). The right frame is the left one\n"
    "moved by the background shift (default -1: one pixel left), except a square in the\n"
    "middle that moves by the square shift (default -3).\n";

bool readOption(std::string_view name, const char* value, stereoprobe::samples::RandomDotLayout& layout) {
  const auto number = stereoprobe::parseDecimal(value == nullptr ? "" : value);
  if (!number) return false;
  if (name == "--width" && *number >= 1) layout.width = *number;
  else if (name == "--height" && *number >= 1) layout.height = *number;
  else if (name == "--seed") layout.seed = static_cast<uint32_t>(*number);
  else if (name == "--background-shift") layout.backgroundShiftX = *number;
  else if (name == "--square-shift") layout.squareShiftX = *number;
  else if (name == "--square-size" && *number >= 0) layout.squareSize = *number;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stereoprobe::samples;
  RandomDotLayout layout;
  std::string paths[2];
  int pathCount = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg.starts_with("--")) {
      if (!readOption(arg, k + 1 < argc ? argv[k + 1] : nullptr, layout)) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      ++k;
    } else if (pathCount < 2) {
      paths[pathCount++] = std::string(arg);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (pathCount != 2 || layout.squareSize > layout.width || layout.squareSize > layout.height) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    const StereoImages pair = randomDotPair(layout);
    writeFile(paths[0], encodeBmp(pair.left));
    writeFile(paths[1], encodeBmp(pair.right));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stereoprobe-samples: %s\n", error.what());
    return 1;
  }
  return 0;
}
