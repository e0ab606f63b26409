// stereoprobe-table: the window's comparison table for scripts and teaching notes.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "core/frame_reader.h"
#include "core/shift_table.h"
#include "core/stereo_pair.h"

namespace {

using namespace stereoprobe;

constexpr int kFailure = 1;
constexpr int kUsageError = 2;

constexpr const char* kHelp =
    "usage: stereoprobe-table LEFT.bmp RIGHT.bmp LX LY RX RY [RADIUS]\n"
    "\n"
    "Loads LEFT into the left side and then RIGHT into the right side, as the window's two\n"
    "load buttons do (the shared frame size is then that of RIGHT), and prints the 7 x 7\n"
    "table the window shows for the left aim (LX, LY), the right aim (RX, RY) and the radius\n"
    "RADIUS (0..10, default 0).\n"
    "\n"
    "Coordinates: X counts columns from 1 at the LEFT, Y counts rows from 1 at the BOTTOM of\n"
    "the picture. Aims may be 0 or negative (a leading minus is a number, not an option);\n"
    "every window pixel outside the frame costs 768.\n"
    "\n"
    "Each cell sums, over the (2r+1) x (2r+1) window, the absolute differences of the blue,\n"
    "green and red samples between the window around the left aim and the window around the\n"
    "right aim moved by i = -3..+3 columns and n = -3..+3 rows. Line 1 holds n = +3 (three\n"
    "rows above), line 7 n = -3; column 1 holds i = -3 (three columns left), column 7 i = +3.\n"
    "The smallest cell names the best shift. Every number is followed by a tab and every\n"
    "line ends in CR LF, exactly as the window's label holds it.\n"
    "\n"
    "Exit status: 0 printed; 1 a frame could not be loaded; 2 the arguments are wrong.\n"
    "Frames: uncompressed 24-bit BMP, 40-byte header, at most 2048 x 1536.\n";

int usageError(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-table: %s (see --help)\n", reason.c_str());
  return kUsageError;
}

int failure(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-table: %s\n", reason.c_str());
  return kFailure;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc < 7 || argc > 8) return usageError("expected LEFT RIGHT LX LY RX RY [RADIUS]");

  static const char* const kNames[] = {"LX", "LY", "RX", "RY", "RADIUS"};
  int32_t numbers[5] = {0, 0, 0, 0, 0};
  for (int k = 3; k < argc; ++k) {
    const std::optional<int32_t> value = parseDecimal(argv[k]);
    if (!value) {
      return usageError(std::string(kNames[k - 3]) + " is not an integer: \"" + argv[k] + "\"");
    }
    numbers[k - 3] = *value;
  }
  const int32_t radius = numbers[4];
  if (radius < kMinRadius || radius > kMaxRadius) {
    return usageError("RADIUS " + decimalText(radius) + " is outside 0..10");
  }

  PairPtr pair;
  try {
    pair = allocateZeroedPair();
  } catch (const std::bad_alloc&) {
    return failure("not enough memory for the frames");
  }
  initialisePair(*pair);
  const Side sides[] = {Side::Left, Side::Right};
  for (int k = 0; k < 2; ++k) {
    const FrameVerdict verdict = loadFrame(argv[1 + k], *pair, sides[k]);
    if (!verdict.accepted()) return failure(std::string(argv[1 + k]) + ": " + verdict.reason);
  }

  const ShiftTable table = compareNeighbourhoods(*pair, {numbers[0], numbers[1]},
                                                 {numbers[2], numbers[3]}, radius);
  const std::string text = shiftTableText(table);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : kFailure;
}
