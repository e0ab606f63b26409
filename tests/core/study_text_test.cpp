#include "core/study_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace stereoprobe {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(StudyText, MapReadoutHasItsFieldsTwoSpacesApart) {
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

  EXPECT_EQ((std::vector<TableCell>{{6, 0}, {3, 3}, {0, 6}}), smallestCells(table));
  table.fill({});
  EXPECT_EQ(size_t{49}, smallestCells(table).size());
}

}  // namespace
}  // namespace stereoprobe
