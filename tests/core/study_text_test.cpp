/*
 * Pins the exact text shown or copied for a map pixel, a pair of aims, a shift table and a cost
 * curve, and the search for a table's smallest cells. Spacing, decimals and line ends are part of
 * what is checked, so a change of format has to be made here too.
 */
#include "core/study_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace stereoprobe {
namespace {

// As a disparity, infinity means there is no estimate; as a ratio it is a real result, printed as
// "inf".
constexpr float kInf = std::numeric_limits<float>::infinity();
// NaN stands for a value that is not known: "gt unknown" for the truth, "none" for the ratio.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(StudyText, MapReadoutHasItsFieldsTwoSpacesApart) {
  // An absent optional drops its field, and a false truth flag drops gt whatever the value beside
  // it. The err field needs both an estimate and a known truth: |56.734 - 56.25| = 0.484 prints as
  // 0.48.
  struct Case {
    const char* name;
    MapPixel pixel;
    std::string text;
  } const kCases[] = {
      {"plain", {{412, 230}, 57, false, 1834, 1.4249f, false, kNaN},
       "X 412  Y 230  d 57  C 1834  ratio 1.42"},
      {"with truth", {{412, 230}, 57, false, 1834, 1.42f, true, 56.25f},
       "X 412  Y 230  d 57  C 1834  ratio 1.42  gt 56.25  err 0.75"},
      {"subpixel", {{1, 1}, 56.734f, true, 0, kInf, true, 56.25f},
       "X 1  Y 1  d 56.73  C 0  ratio inf  gt 56.25  err 0.48"},
      {"no estimate", {{5, 6}, kInf, false, 300, 1.0f, true, 3.5f},
       "X 5  Y 6  d none  C 300  ratio 1.00  gt 3.50"},
      {"unknown truth", {{5, 6}, 4, false, 300, kNaN, true, kNaN},
       "X 5  Y 6  d 4  C 300  ratio none  gt unknown"},
      {"negative", {{5, 6}, -12, false, std::nullopt, std::nullopt, false, kNaN},
       "X 5  Y 6  d -12"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.text, mapReadoutText(c.pixel));
  }
}

TEST(StudyText, AimOffsetsAreLeftMinusRight) {
  EXPECT_EQ("LX - RX = 57   LY - RY = 0", aimOffsetText({100, 20}, {43, 20}));
  EXPECT_EQ("LX - RX = -3   LY - RY = 11", aimOffsetText({1, 12}, {4, 1}));
}

TEST(StudyText, EveryTiedSmallestCellIsFoundInReadingOrder) {
  ShiftTable table{};
  for (auto& line : table) line.fill(9);
  table[0][6] = 2;
  table[3][3] = 2;
  table[6][0] = 2;

  // A TableCell names its column first, the reverse of the table's own indexing: table[0][6] comes
  // back as {6, 0}.
  EXPECT_EQ((std::vector<TableCell>{{6, 0}, {3, 3}, {0, 6}}), smallestCells(table));
  // With all cells equal, every one ties, so the result can hold as many as 49 entries.
  table.fill({});
  EXPECT_EQ(size_t{49}, smallestCells(table).size());
}

// What a spreadsheet pastes: no tab after a line's last number, LF and not the caption's CR LF.
TEST(StudyText, TheTableCopiesAsSevenTabSeparatedLines) {
  ShiftTable table{};
  for (int32_t line = 0; line < kTableSide; ++line) {
    // The value encodes its own position, so swapped lines and columns would show in the text.
    for (int32_t column = 0; column < kTableSide; ++column) table[line][column] = line * 100000 + column;
  }

  const std::string text = tableTabSeparated(table);

  EXPECT_EQ(
      "0\t1\t2\t3\t4\t5\t6\n"
      "100000\t100001\t100002\t100003\t100004\t100005\t100006\n"
      "200000\t200001\t200002\t200003\t200004\t200005\t200006\n"
      "300000\t300001\t300002\t300003\t300004\t300005\t300006\n"
      "400000\t400001\t400002\t400003\t400004\t400005\t400006\n"
      "500000\t500001\t500002\t500003\t500004\t500005\t500006\n"
      "600000\t600001\t600002\t600003\t600004\t600005\t600006\n",
      text);
}

TEST(StudyText, ACurveCopiesAsOneDisparityAndCostALine) {
  // The first argument is the disparity of the first cost; later lines count up from it by one. No
  // costs give an empty text without a stray line end.
  EXPECT_EQ("-2\t768\n-1\t0\n0\t338688\n", curveTabSeparated(-2, {768, 0, 338688}));
  EXPECT_EQ("", curveTabSeparated(0, {}));
}

}  // namespace
}  // namespace stereoprobe
