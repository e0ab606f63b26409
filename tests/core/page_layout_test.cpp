#include "core/page_layout.h"

#include <gtest/gtest.h>

namespace stereoprobe {
namespace {

// Two neighbours that split an odd growth keep their gap: one takes the truncated half, the
// other moves by it and takes the rest.
TEST(PageLayout, NeighboursSplittingTheGrowthKeepTheirGap) {
  const Growth leftColumn{Share::None, Share::Half, Share::None, Share::Half};
  const Growth rightColumn{Share::Half, Share::Rest, Share::None, Share::All};

  const ControlPlace left = grownPlace({8, 32, 488, 188}, leftColumn, 201, 99);
  const ControlPlace right = grownPlace({504, 84, 440, 268}, rightColumn, 201, 99);

  EXPECT_EQ((ControlPlace{8, 32, 588, 237}), left);
  EXPECT_EQ((ControlPlace{604, 84, 541, 367}), right);
  EXPECT_EQ(504 - (8 + 488), right.left - (left.left + left.width));
  EXPECT_EQ((ControlPlace{8, 32, 488, 188}),
            grownPlace({8, 32, 488, 188}, {Share::All, Share::All, Share::All, Share::All}, -5, -5));
}

}  // namespace
}  // namespace stereoprobe
