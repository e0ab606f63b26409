#include "core/map_view.h"

#include <gtest/gtest.h>

#include "core/view_geometry.h"

namespace stereoprobe {
namespace {

TEST(FitScale, TheMapFillsTheBoxOnItsTighterAxisAndNeverOverflows) {
  struct Case {
    int32_t mapWidth, mapHeight, boxWidth, boxHeight;
    PixelSize shown;
  } const kCases[] = {
      {1282, 1110, 436, 238, {274, 238}},  // the box's height binds
      {640, 480, 436, 238, {317, 238}},
      {64, 48, 436, 238, {317, 238}},      // smaller maps grow to the box
      {2048, 10, 436, 238, {436, 2}},      // the width binds
      {436, 238, 436, 238, {436, 238}},    // already fits at 1
      {1, 1, 7, 3, {3, 3}},
      {3, 7, 1, 1, {0, 1}},                // too small a box: the map may not overflow it
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.mapWidth << "x" << c.mapHeight << " in " << c.boxWidth << "x" << c.boxHeight);

    const PixelSize shown = scaledImageSize(c.mapWidth, c.mapHeight, fitScale(c.mapWidth, c.mapHeight, c.boxWidth, c.boxHeight));

    EXPECT_EQ(c.shown, shown);
  }
  EXPECT_EQ(1.0f, fitScale(0, 10, 100, 100));
  EXPECT_EQ(1.0f, fitScale(10, 10, 0, 100));
}

TEST(AnchoredScroll, KeepsTheMapPointUnderThePointer) {
  struct Case {
    int32_t scroll, pointer;
    float oldScale, newScale;
    int32_t expected;
  } const kCases[] = {
      {0, 0, 1.0f, 2.0f, 0},        // the corner stays the corner
      {0, 100, 1.0f, 2.0f, 100},    // point 100 goes to 200, seen at 100
      {50, 100, 1.0f, 2.0f, 200},   // point 150 goes to 300, seen at 100
      {200, 100, 2.0f, 1.0f, 50},   // and back
      {0, 100, 1.0f, 0.5f, -50},    // left of the origin: the box clamps it to 0
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.scroll << " " << c.pointer << " " << c.oldScale << "->" << c.newScale);
    EXPECT_EQ(c.expected, anchoredScroll(c.scroll, c.pointer, c.oldScale, c.newScale));
  }
}

}  // namespace
}  // namespace stereoprobe
