// stereoprobe-table: the window's comparison table for scripts and teaching notes.
#include <QtGlobal>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.h"
#include "core/shift_table.h"
#include "core/stereo_pair.h"
#include "io/frame_decoder.h"

namespace {

using namespace stereoprobe;

// Both values are process exit statuses that scripts can test: 2 is returned for arguments
// rejected before any frame is loaded, 1 for trouble after that point. The help text states the
// same numbers, so change them together.
constexpr int kFailure = 1;
constexpr int kUsageError = 2;

// Printed with fputs rather than as a printf format, so a percent sign added here needs no
// doubling.
constexpr const char* kHelp =
    "usage: stereoprobe-table [--format text|csv|json] LEFT RIGHT LX LY RX RY [RADIUS]\n"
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
    "The smallest cell names the best shift.\n"
    "\n"
    "Formats (--format, or --format=...):\n"
    "  text  the default: every number followed by a tab and every line ended by CR LF,\n"
    "        exactly as the window's label holds it\n"
    "  csv   7 lines of 7 comma-separated numbers, each line ended by LF\n"
    "  json  one object: \"table\" (7 arrays of 7 numbers, line 1 first), \"shifts\" (\"i\" of\n"
    "        each column, \"n\" of each line) and \"smallest\" (its \"line\" and \"column\"\n"
    "        counted from 1, its \"i\", \"n\" and \"value\"; the first in reading order on a tie)\n"
    "\n"
    "--help prints this text, --version the version.\n"
    "\n"
    "Exit status: 0 printed; 1 a frame could not be loaded; 2 the arguments are wrong.\n"
    "Frames: BMP, PNG (8- or 16-bit), JPEG, PPM/PGM/PBM, TIFF, WebP, GIF (its first frame) and\n"
    "every other picture type Qt reads here, at most 2048 x 1536. Samples are blue, green and\n"
    "red, 0..255: grey gives three equal samples, alpha is ignored, a 16-bit value v becomes\n"
    "round(v / 257). A 24-bit BMP with the 40-byte header is read byte for byte (-1 for every\n"
    "sample past the end of a cut-off file).\n";

enum class Format { Text, Csv, Json };

struct Arguments {
  Format format = Format::Text;
  // Kept in command-line order with the --format words taken out; main reads meaning from the
  // index alone, so "--format csv" may stand anywhere among them.
  std::vector<std::string> positional;  // LEFT RIGHT LX LY RX RY [RADIUS]
};

// The reason is passed as an argument to %s, so percent signs in words the user typed are printed
// literally. Returning the status lets main report and leave in one statement.
int usageError(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-table: %s (see --help)\n", reason.c_str());
  return kUsageError;
}

int failure(const std::string& reason) {
  std::fprintf(stderr, "stereoprobe-table: %s\n", reason.c_str());
  return kFailure;
}

// The match is exact and case-sensitive: "CSV" or an empty name gives nullopt, which
// parseArguments turns into an error message.
std::optional<Format> formatNamed(std::string_view name) {
  if (name == "text") return Format::Text;
  if (name == "csv") return Format::Csv;
  if (name == "json") return Format::Json;
  return std::nullopt;
}

// Only --format is an option: anything else, a leading minus included, is a positional word.
std::optional<std::string> parseArguments(int argc, char** argv, Arguments& arguments) {
  // An empty result means success; otherwise it holds the reason for usageError. Starts at 1 to
  // skip the program name. When --format is repeated, the last one wins, but an unknown name stops
  // the parse at once.
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    std::optional<std::string_view> name;
    if (word == "--format") {
      // Must come before the ++k below, which would otherwise step past the last argument.
      if (k + 1 == argc) return "--format needs text, csv or json";
      name = argv[++k];
    } else if (word.starts_with("--format=")) {
      // 9 is the length of "--format=", so "--format=csv" leaves "csv".
      name = word.substr(9);
    } else {
      arguments.positional.emplace_back(word);
      continue;
    }
    const std::optional<Format> format = formatNamed(*name);
    if (!format) return "unknown format \"" + std::string(*name) + "\" (text, csv or json)";
    arguments.format = *format;
  }
  return std::nullopt;
}

std::string joined(const std::array<int32_t, kTableSide>& numbers, const char* separator) {
  std::string text;
  for (const int32_t number : numbers) {
    // Empty text marks the first number, so separators fall only between numbers: 4, 0, 7 with ","
    // gives "4,0,7".
    if (!text.empty()) text += separator;
    text += decimalText(number);
  }
  return text;
}

std::string csvText(const ShiftTable& table) {
  std::string text;
  for (const auto& line : table) text += joined(line, ",") + "\n";
  return text;
}

std::string jsonText(const ShiftTable& table) {
  std::array<int32_t, kTableSide> columnShifts{};
  std::array<int32_t, kTableSide> lineShifts{};
  for (int32_t k = 0; k < kTableSide; ++k) {
    // Columns run from the negative shift up and lines from the positive shift down. With the
    // limit of 3, index 0 is i = -3 but n = +3, and index 6 is i = +3 but n = -3.
    columnShifts[k] = k - kShiftLimit;
    lineShifts[k] = kShiftLimit - k;
  }
  int32_t bestLine = 0;
  int32_t bestColumn = 0;
  std::string rows;
  for (int32_t line = 0; line < kTableSide; ++line) {
    for (int32_t column = 0; column < kTableSide; ++column) {
      // Strictly less, so on a tie the cell met first stays: the upper line, then the leftmost
      // column.
      if (table[line][column] < table[bestLine][bestColumn]) {
        bestLine = line;
        bestColumn = column;
      }
    }
    rows += std::string(line == 0 ? "" : ",") + "[" + joined(table[line], ",") + "]";
  }
  return "{\"table\":[" + rows + "],\"shifts\":{\"i\":[" + joined(columnShifts, ",") +
         "],\"n\":[" + joined(lineShifts, ",") + "]},\"smallest\":{\"line\":" +
         decimalText(bestLine + 1) + ",\"column\":" + decimalText(bestColumn + 1) +
         ",\"i\":" + decimalText(columnShifts[bestColumn]) +
         ",\"n\":" + decimalText(lineShifts[bestLine]) +
         ",\"value\":" + decimalText(table[bestLine][bestColumn]) + "}}\n";
}

std::string formatted(const ShiftTable& table, Format format) {
  switch (format) {
    case Format::Csv:
      return csvText(table);
    case Format::Json:
      return jsonText(table);
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path.
    case Format::Text:
      break;
  }
  return shiftTableText(table);
}

// Qt's image readers report what they find wrong on standard error (libpng's and libtiff's
// complaints, for instance); the verdict's one line already says it, so they are dropped.
void dropQtMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
  // Recognised only as the sole argument, and before parsing, because parseArguments would take
  // the word as positional and the count check would then reject it.
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    // The version is joined to its neighbours as adjacent literals at compile time, so the macro
    // must expand to a string literal.
    std::fputs("stereoprobe-table " STEREOPROBE_VERSION "\n", stdout);
    return 0;
  }
  Arguments arguments;
  if (const std::optional<std::string> problem = parseArguments(argc, argv, arguments)) {
    return usageError(*problem);
  }
  const std::vector<std::string>& words = arguments.positional;
  // Later indexing relies on this: words[0] and words[1] are the frames, and at most five numbers
  // follow, the size of kNames and numbers.
  if (words.size() < 6 || words.size() > 7) {
    return usageError("expected LEFT RIGHT LX LY RX RY [RADIUS]");
  }

  // Parallel to numbers: words[k] belongs to index k - 2, so words[2] is LX at 0 and words[6] is
  // RADIUS at 4. Without a seventh word the radius keeps its initial 0.
  static const char* const kNames[] = {"LX", "LY", "RX", "RY", "RADIUS"};
  int32_t numbers[5] = {0, 0, 0, 0, 0};
  for (size_t k = 2; k < words.size(); ++k) {
    const std::optional<int32_t> value = parseDecimal(words[k]);
    if (!value) {
      return usageError(std::string(kNames[k - 2]) + " is not an integer: \"" + words[k] + "\"");
    }
    numbers[k - 2] = *value;
  }
  const int32_t radius = numbers[4];
  // Only the radius has a range check here; aims may lie outside the frame. The message spells the
  // bounds out, so it and the help text must follow any change to the constants.
  if (radius < kMinRadius || radius > kMaxRadius) {
    return usageError("RADIUS " + decimalText(radius) + " is outside 0..10");
  }

  // Declared outside the try block so that the pair lives on through loading and comparing.
  PairPtr pair;
  try {
    pair = allocateZeroedPair();
  } catch (const std::bad_alloc&) {
    return failure("not enough memory for the frames");
  }
  initialisePair(*pair);
  // Installed before the first load, so that messages from either frame are dropped.
  qInstallMessageHandler(dropQtMessages);
  const Side sides[] = {Side::Left, Side::Right};
  // Left goes first and right second because both sides share one frame size, which the later load
  // settles; swapping them could change the table. The first refused frame ends the run with
  // nothing on stdout.
  for (int k = 0; k < 2; ++k) {
    // QtGui's image readers need neither an application object nor a display.
    const FrameVerdict verdict = io::loadFrameFile(words[k], *pair, sides[k]);
    if (!verdict.accepted()) return failure(verdict.reason);
  }

  const ShiftTable table = compareNeighbourhoods(*pair, {numbers[0], numbers[1]},
                                                 {numbers[2], numbers[3]}, radius);
  const std::string text = formatted(table, arguments.format);
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushing here, before the status is chosen, lets a write error that shows up in the flush turn
  // into status 1 instead of passing unnoticed at exit.
  return std::fflush(stdout) == 0 ? 0 : kFailure;
}
