/*
 * Pins the arithmetic between frame pixels, the scaled image and the scrolling box that shows it.
 * loadScale picks a scale from the frame width, scaledImageSize turns it into an image size, and
 * pointerToFrame leads back from an image position to a frame pixel. scrollTargetForAim and
 * markerPosition place an aim in the box. Frame points count from 1 with rows rising from the
 * bottom, while image positions count from 0 at the top. Fractions are cut toward zero, so tiny
 * rounding differences can move a result by a whole pixel.
 */
#include "core/view_geometry.h"

#include <gtest/gtest.h>

namespace stereoprobe {
namespace {

// Scales as single-precision values, written out to the last digit: each literal is exact.
constexpr float kStartUpScale = 1.0f;
constexpr float kScale640 = 1.00000154972076416015625f;   // load scale of a 640-wide frame
constexpr float kScale2048 = 0.312500476837158203125f;    // load scale of a 2048-wide frame
// The nearest single lies just below 1.3, so a width of 320 becomes 415 and not 416.
constexpr float kOneStepIn = 1.2999999523162841796875f;   // 1 zoomed in once
// The round trip misses 1 by one rounding step, enough to shrink a 320 by 240 image to 319 by 239.
constexpr float kInThenOut = 0.999999940395355224609375f; // 1 zoomed in, then out

TEST(LoadScale, IsTheSinglePrecisionQuotientOf640Point001ByTheWidth) {
  struct Case {
    int32_t width;
    float scale;
  } const kCases[] = {
      {640, kScale640}, {2048, kScale2048},
      {53, 12.0754909515380859375f}, {54, 11.85187053680419921875f}, {1, 640.0009765625f},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(c.scale, loadScale(c.width));
  }
}

TEST(LoadScale, ShowsEveryAllowedWidthExactly640PixelsWide) {
  // The extra 0.001 in the quotient is what makes this hold. A plain 640 / width that rounded down
  // would give a product just under 640, and truncation would make it 639.
  for (int32_t width = 1; width <= 2048; ++width) {
    ASSERT_EQ(640, scaledImageSize(width, 1, loadScale(width)).width) << "width " << width;
  }
}

TEST(ScaledImageSize, TruncatesBothSides) {
  // Only the width is fitted to 640; the height follows from the same scale. For 352 by 288 the
  // scale is about 1.81819, and 288 times that is 523.6, cut to 523.
  struct Case {
    int32_t frameWidth;
    int32_t frameHeight;
    float scale;
    PixelSize expected;
  } const kCases[] = {
      {320, 240, loadScale(320), {640, 480}},   {640, 480, kScale640, {640, 480}},
      {800, 600, loadScale(800), {640, 480}},   {1024, 768, loadScale(1024), {640, 480}},
      {2048, 1536, kScale2048, {640, 480}},     {352, 288, loadScale(352), {640, 523}},
      {720, 576, loadScale(720), {640, 512}},   {320, 240, kOneStepIn, {415, 311}},
      {320, 240, kInThenOut, {319, 239}},       {320, 240, kStartUpScale, {320, 240}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.frameWidth << " x " << c.frameHeight << " at "
                                    << c.scale);
    EXPECT_EQ(c.expected, scaledImageSize(c.frameWidth, c.frameHeight, c.scale));
  }
}

TEST(PointerToFrame, ReadsColumnsFromTheLeftAndRowsFromTheBottom) {
  // At kScale640, pointer column 639 divides to just under 639, truncates to 638 and becomes frame
  // column 639, so column 640 is not reached. Left of the image at scale 1.3, -1 / 1.3 = -0.77
  // truncates to 0 and still reads as column 1. Positions below the frame give rows of 0 or less,
  // so callers cannot assume a point inside it.
  struct Case {
    const char* what;
    int32_t px;
    int32_t py;
    float scale;
    int32_t frameHeight;
    FramePoint expected;
  } const kCases[] = {
      {"image origin", 0, 0, kStartUpScale, 240, {1, 240}},
      {"last frame row", 0, 239, kStartUpScale, 240, {1, 1}},
      {"first row below the frame", 0, 240, kStartUpScale, 240, {1, 0}},
      {"second row below", 0, 241, kStartUpScale, 240, {1, 0}},
      {"third row below", 0, 242, kStartUpScale, 240, {1, -1}},
      {"bottom of the design-size control", 0, 320, kStartUpScale, 240, {1, -79}},
      {"right of the design-size control", 489, 0, kStartUpScale, 240, {490, 240}},
      {"left of the image at scale 1", -1, 0, kStartUpScale, 240, {0, 240}},
      {"left of the image truncates toward zero", -1, 0, kOneStepIn, 240, {1, 240}},
      {"start-up pointer", 100, 100, kStartUpScale, 240, {101, 140}},
      {"640 frame, column 0", 0, 0, kScale640, 480, {1, 480}},
      {"640 frame, column 1", 1, 1, kScale640, 480, {1, 479}},
      {"640 frame, last column and row", 639, 479, kScale640, 480, {639, 1}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expected, pointerToFrame(c.px, c.py, c.scale, c.frameHeight));
  }
}

TEST(PointerToFrame, StaysInsideTheFrameAnywhereOnAnImageOfTheAppliedSize) {
  const struct {
    int32_t width;
    int32_t height;
    float scale;
  } kViews[] = {{640, 480, kScale640}, {320, 240, kOneStepIn}, {2048, 1536, kScale2048},
                {7, 5, loadScale(7)}};
  for (const auto& view : kViews) {
    const PixelSize image = scaledImageSize(view.width, view.height, view.scale);
    for (int32_t px = 0; px < image.width; ++px) {
      // Each column is tried but only every seventh row, which keeps the number of checks down.
      for (int32_t py = 0; py < image.height; py += 7) {
        const FramePoint point = pointerToFrame(px, py, view.scale, view.height);
        ASSERT_TRUE(point.x >= 1 && point.x <= view.width && point.y >= 1 &&
                    point.y <= view.height)
            << view.width << " x " << view.height << " at (" << px << ", " << py << ")";
      }
    }
  }
}

TEST(ScrollAndMarker, CentreTheAimAndPutTheSightsMiddleOnIt) {
  // The target may be negative near an edge, and the box then holds the scroll at 0. The marker
  // has to be worked out from the clamped positions: for the top-left aim the target of -238 would
  // put it near the middle of the box and not at -7.
  struct Case {
    const char* what;
    FramePoint aim;
    int32_t frameWidth;
    int32_t frameHeight;
    float scale;
    PixelSize image;
    ScrollPositions target;   // before the box clamps it
    ScrollPositions clamped;  // what the box gives back
    BoxPoint marker;
  } const kCases[] = {
      {"640 frame, middle", {320, 240}, 640, 480, kScale640, {640, 480}, {80, 61}, {80, 61},
       {231, 171}},
      {"640 frame, top-left", {1, 480}, 640, 480, kScale640, {640, 480}, {-238, -178}, {0, 0},
       {-7, -7}},
      {"start-up, design-size image", {101, 140}, 320, 240, kStartUpScale, {490, 321},
       {-223, -118}, {0, 0}, {92, 92}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.target,
              scrollTargetForAim(c.aim, c.frameWidth, c.frameHeight, c.scale, c.image));
    EXPECT_EQ(c.marker, markerPosition(c.aim, c.frameHeight, c.scale, c.clamped));
  }
}

TEST(MarkerPosition, PutsTheTopLeftAimAtMinusSevenOnAnUnscrolledViewBelowScaleTwo) {
  // Truncation toward zero gives -7 for anything above -8 and up to -7, so the marker stays put
  // over this whole span of scales. The last entry probes just under 2.
  const float kScales[] = {0.1846f, kScale2048, 0.5f, kStartUpScale, kOneStepIn, 1.69f,
                           1.9999999f};
  for (float scale : kScales) {
    SCOPED_TRACE(scale);
    EXPECT_EQ((BoxPoint{-7, -7}), markerPosition({1, 480}, 480, scale, {0, 0}));
  }
}

TEST(TruncToInt32, TruncatesTowardZeroAndSaturates) {
  // Converting a floating-point value outside the int32_t range is undefined in C++, so such
  // values have to be caught before the cast. 2147483647.9 is still in range once its fraction is
  // cut, and gives INT32_MAX either way.
  struct Case {
    Extended value;
    int32_t expected;
  } const kCases[] = {
      {-0.7L, 0}, {-1.5L, -1}, {2.999L, 2}, {-7.4999L, -7},
      {1e12L, INT32_MAX}, {-1e12L, INT32_MIN}, {2147483647.9L, INT32_MAX},
      {-2147483648.9L, INT32_MIN},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<double>(c.value));
    EXPECT_EQ(c.expected, truncToInt32(c.value));
  }
}

}  // namespace
}  // namespace stereoprobe
