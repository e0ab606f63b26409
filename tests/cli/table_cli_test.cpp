/*
 * Runs the table tool as a separate process and checks its exit code, standard output and standard
 * error. Most expected tables come from the core library, which loads the same picture files in
 * this process, so tool and core must agree to the byte. SamplePair supplies the two BMP files,
 * runTable starts the tool on them and coreTable gives the text to compare with. Both routes
 * depend on the right frame being loaded last, because the pair keeps a single size for both
 * sides.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/frame_reader.h"
#include "core/shift_table.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/picture_forms.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;

// The arguments exclude the program's own name; the executable's path comes from a macro the build
// must define.
ProcessResult runTable(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_TABLE_EXE, arguments);
}

// A 64 x 48 random-dot pair whose square floats three pixels further left than the background.
struct SamplePair {
  TempDir dir;
  std::string left;
  std::string right;
  // The seed and sizes are repeated in ReadsOtherPictureTypesWithoutADisplay, which needs the same
  // pixels; change both places together.
  SamplePair() {
    const samples::StereoImages images =
        samples::randomDotPair({.width = 64, .height = 48, .seed = 11, .squareSize = 16});
    left = dir.writeBmp("left.bmp", images.left);
    right = dir.writeBmp("right.bmp", images.right);
  }
};

// What the window shows for the same frames, aims and radius, computed through the core.
std::string coreTable(const std::string& left, const std::string& right, FramePoint leftAim,
                      FramePoint rightAim, int32_t radius) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  // Left goes first because each accepted load sets the pair's one width and height, so the right
  // frame's size is the one the comparison uses.
  loadFrame(left, *pair, Side::Left);
  loadFrame(right, *pair, Side::Right);
  return shiftTableText(compareNeighbourhoods(*pair, leftAim, rightAim, radius));
}

TEST(TableTool, PrintsTheWindowsTableByteForByte) {
  SamplePair pair;
  // Each row states its input twice: as words for the tool and as numbers for the core. The two
  // must be kept in step; the second row leaves the radius word out and passes 0 to the core.
  struct Case {
    std::vector<std::string> aimsAndRadius;
    FramePoint left;
    FramePoint right;
    int32_t radius;
  } const kCases[] = {
      {{"32", "24", "32", "24", "3"}, {32, 24}, {32, 24}, 3},  // inside the square
      {{"5", "40", "5", "40"}, {5, 40}, {5, 40}, 0},           // radius defaults to 0
      {{"-2", "0", "1", "48", "10"}, {-2, 0}, {1, 48}, 10},    // aims outside are numbers
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.aimsAndRadius[0] + "," + c.aimsAndRadius[1]);
    std::vector<std::string> arguments{pair.left, pair.right};
    arguments.insert(arguments.end(), c.aimsAndRadius.begin(), c.aimsAndRadius.end());

    const ProcessResult result = runTable(arguments);

    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(coreTable(pair.left, pair.right, c.left, c.right, c.radius), result.out);
  }
}

TEST(TableTool, NamesTheSquaresShiftInItsTable) {
  SamplePair pair;

  const ProcessResult result = runTable({pair.left, pair.right, "32", "24", "32", "24", "2"});

  // Line 4 holds no vertical shift; its first cell, three columns left, is the square's shift.
  ASSERT_EQ(0, result.exitCode);
  size_t lineStart = 0;
  for (int line = 0; line < 3; ++line) lineStart = result.out.find("\r\n", lineStart) + 2;
  // Including the tab proves that the cell is exactly 0 and not merely a number whose first digit
  // is 0.
  EXPECT_EQ("0\t", result.out.substr(lineStart, 2));
}

TEST(TableTool, UsesTheRightFramesSizeForBothSides) {
  TempDir dir;
  const samples::StereoImages large = samples::randomDotPair({.width = 64, .height = 48});
  const samples::StereoImages small = samples::randomDotPair({.width = 16, .height = 12});
  // The left file is taken from the large pair and the right one from the small pair, so the two
  // sizes differ and only the size loaded last can explain the result.
  const std::string left = dir.writeBmp("left.bmp", large.left);
  const std::string right = dir.writeBmp("right.bmp", small.right);

  // Column 40 of the left frame lies beyond the 16 columns loaded last: every cell is outside.
  const ProcessResult result = runTable({left, right, "40", "5", "5", "5"});

  EXPECT_EQ(0, result.exitCode);
  std::string allOutside;
  // The text format ends every cell with a tab, the seventh included, and every line with CR LF.
  for (int line = 0; line < 7; ++line) allOutside += "768\t768\t768\t768\t768\t768\t768\t\r\n";
  EXPECT_EQ(allOutside, result.out);
}

TEST(TableTool, ReportsErrorsOnOneLineWithNothingOnStandardOutput) {
  SamplePair pair;
  TempDir dir;
  // Only the width field in the header is falsified; the picture itself is 64 x 48, so the refusal
  // must come from the header. The space in the file name also shows that the name is taken and
  // reported whole.
  samples::BmpFields noWidth;
  noWidth.overrideWidth = true;
  noWidth.widthField = 0;
  const std::string noWidthFile = dir.writeBmp("no width.bmp", samples::Image(64, 48), noWidth);
  // The name ends in .png but the content is five letters, so the name alone must not make it a
  // picture.
  const std::string text = dir.write("notes.png", {'n', 'o', 't', 'e', 's'});
  // Exit code 2 stands for a wrong command line and 1 for a file that cannot be used. The radii 11
  // and -1 lie one step outside each end of 0..10, and -1 must be read as a number, not as an
  // option.
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
    std::string err;
  } const kCases[] = {
      {{pair.left, pair.right, "1", "2", "3"}, 2,
       "stereoprobe-table: expected LEFT RIGHT LX LY RX RY [RADIUS] (see --help)\n"},
      {{pair.left, pair.right, "1", "2", "3", "4", "5", "6"}, 2,
       "stereoprobe-table: expected LEFT RIGHT LX LY RX RY [RADIUS] (see --help)\n"},
      {{pair.left, pair.right, "1", "x2", "3", "4"}, 2,
       "stereoprobe-table: LY is not an integer: \"x2\" (see --help)\n"},
      {{pair.left, pair.right, "1", "2", "3", "4", "11"}, 2,
       "stereoprobe-table: RADIUS 11 is outside 0..10 (see --help)\n"},
      {{pair.left, pair.right, "1", "2", "3", "4", "-1"}, 2,
       "stereoprobe-table: RADIUS -1 is outside 0..10 (see --help)\n"},
      {{"--format", "xml", pair.left, pair.right, "1", "2", "3", "4"}, 2,
       "stereoprobe-table: unknown format \"xml\" (text, csv or json) (see --help)\n"},
      {{pair.left, pair.right, "1", "2", "3", "4", "--format"}, 2,
       "stereoprobe-table: --format needs text, csv or json (see --help)\n"},
      {{pair.left, dir.path("none.bmp"), "1", "2", "3", "4"}, 1,
       "stereoprobe-table: cannot open " + dir.path("none.bmp") + ": No such file or directory\n"},
      {{noWidthFile, pair.right, "1", "2", "3", "4"}, 1,
       "stereoprobe-table: " + noWidthFile + ": unsupported: width 0\n"},
      {{pair.left, text, "1", "2", "3", "4"}, 1,
       "stereoprobe-table: " + text + ": not a picture stereoprobe can read\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.err);

    const ProcessResult result = runTable(c.arguments);

    EXPECT_EQ(c.exitCode, result.exitCode);
    EXPECT_EQ(c.err, result.err);
    EXPECT_EQ("", result.out);
  }
}

// The same numbers for scripts: CSV lines and one JSON object, with the option before, between
// or after the other words. At aims (32, 24) the square's shift, three columns left, costs 0.
TEST(TableTool, PrintsTheSameNumbersAsCsvOrJson) {
  SamplePair pair;
  // One table feeds all three expected texts, so the formats are held to the same numbers.
  const ShiftTable table = [&] {
    PairPtr frames = allocateZeroedPair();
    initialisePair(*frames);
    loadFrame(pair.left, *frames, Side::Left);
    loadFrame(pair.right, *frames, Side::Right);
    return compareNeighbourhoods(*frames, {32, 24}, {32, 24}, 2);
  }();
  std::string csv;
  std::string rows;
  for (const auto& line : table) {
    std::string numbers;
    // The comma goes before each cell except the first: 5 then 7 gives "5" and then "5,7". Without
    // the parentheses the sum would belong to the second branch alone and numbers would stay
    // empty.
    for (const int32_t cell : line) numbers += (numbers.empty() ? "" : ",") + std::to_string(cell);
    csv += numbers + "\n";
    rows += (rows.empty() ? "[" : ",[") + numbers + "]";
  }
  const std::string json = "{\"table\":[" + rows +
                           "],\"shifts\":{\"i\":[-3,-2,-1,0,1,2,3],\"n\":[3,2,1,0,-1,-2,-3]},"
                           "\"smallest\":{\"line\":4,\"column\":1,\"i\":-3,\"n\":0,"
                           "\"value\":0}}\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  } const kCases[] = {
      {{"--format", "csv", pair.left, pair.right, "32", "24", "32", "24", "2"}, csv},
      {{pair.left, pair.right, "--format=json", "32", "24", "32", "24", "2"}, json},
      {{pair.left, pair.right, "32", "24", "32", "24", "2", "--format", "text"},
       shiftTableText(table)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.arguments[0]);

    const ProcessResult result = runTable(c.arguments);

    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(c.out, result.out);
  }
}

// Aims outside the frame: every cell 768, and the first cell in reading order is the smallest.
TEST(TableTool, NamesTheFirstOfEqualCellsTheSmallestInJson) {
  SamplePair pair;

  // The radius is left out and the negative aims must pass as numbers although they begin with a
  // dash.
  const ProcessResult result =
      runTable({"--format", "json", pair.left, pair.right, "-20", "1", "-20", "1"});

  std::string rows;
  for (int line = 0; line < 7; ++line) {
    rows += std::string(line == 0 ? "" : ",") + "[768,768,768,768,768,768,768]";
  }
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ("{\"table\":[" + rows +
                "],\"shifts\":{\"i\":[-3,-2,-1,0,1,2,3],\"n\":[3,2,1,0,-1,-2,-3]},"
                "\"smallest\":{\"line\":1,\"column\":1,\"i\":-3,\"n\":3,\"value\":768}}\n",
            result.out);
}

// Other picture types of the same pixels give the window's table of the BMP files, without a
// display and without an application object: the TIFF and WebP readers are plugins.
TEST(TableTool, ReadsOtherPictureTypesWithoutADisplay) {
  SamplePair pair;
  TempDir dir;
  const samples::StereoImages images =
      samples::randomDotPair({.width = 64, .height = 48, .seed = 11, .squareSize = 16});
  const std::string expected = coreTable(pair.left, pair.right, {32, 24}, {32, 24}, 1);
  // The variables are removed before the first run, and they stay unset for tests that run later
  // in this process.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  // The tables are compared exactly, so each format has to give back the very same samples; a
  // lossy WebP could change them, hence its quality of 100.
  struct Case {
    const char* format;
    int32_t quality;
  } const kCases[] = {{"png", -1}, {"tiff", -1}, {"webp", 100}, {"ppm", -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.format);
    const std::string left = dir.write(std::string("left.") + c.format,
                                       samples::encodeWithQt(samples::toQImage(images.left),
                                                             c.format, c.quality));
    const std::string right = dir.write(std::string("right.") + c.format,
                                        samples::encodeWithQt(samples::toQImage(images.right),
                                                              c.format, c.quality));

    const ProcessResult result = runTable({left, right, "32", "24", "32", "24", "1"});

    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(expected, result.out);
  }
}

TEST(TableTool, HelpExplainsTheArgumentsAndTheBottomUpRows) {
  const ProcessResult result = runTable({"--help"});

  EXPECT_EQ(0, result.exitCode);
  // Only key phrases are looked for, so other wording of the help can change without breaking the
  // test.
  EXPECT_NE(std::string::npos, result.out.find("LX LY RX RY [RADIUS]"));
  EXPECT_NE(std::string::npos, result.out.find("Y counts rows from 1 at the BOTTOM"));
  EXPECT_NE(std::string::npos, result.out.find("Line 1 holds n = +3"));
  EXPECT_NE(std::string::npos, result.out.find("[--format text|csv|json]"));
  EXPECT_NE(std::string::npos, result.out.find("round(v / 257)"));
}

}  // namespace
}  // namespace stereoprobe
