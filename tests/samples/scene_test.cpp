#include "tools/samples/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace stereoprobe::samples {
namespace {

float truthAt(const StereoScene& scene, int32_t x, int32_t y) {
  return scene.groundTruth[size_t(y) * size_t(scene.left.width()) + size_t(x)];
}

// The box (0.6), the pole (0.8) and the disc (0.45) face the camera: at a largest disparity of
// 80 their disparities are the whole numbers 48, 64 and 36, and without sensor noise each of
// their known left pixels must find its own colour exactly d pixels to the left in the right
// frame. A sign slip, an off-by-one or a wrong occlusion test shows here as a mismatch.
TEST(StereoScene, KnownWholeDisparitiesPointAtTheSameColourInTheRightFrame) {
  const StereoScene scene = stereoScene({.width = 640, .height = 480, .seed = 3, .noise = 0});
  ASSERT_EQ(80, scene.maxDisparity);

  int64_t checked = 0;
  for (int32_t y = 0; y < scene.left.height(); ++y) {
    for (int32_t x = 0; x < scene.left.width(); ++x) {
      const float d = truthAt(scene, x, y);
      if (!(d == 48 || d == 64 || d == 36)) continue;
      ++checked;
      const int32_t rightX = x - static_cast<int32_t>(d);
      ASSERT_EQ(scene.left.at(x, y), scene.right.at(rightX, y)) << x << ", " << y << ", d " << d;
    }
  }
  EXPECT_GT(checked, 20000);  // the three objects cover more than this at 640 x 480
}

TEST(StereoScene, TruthIsUnknownWhereTheRightCameraCannotSeeThePoint) {
  const StereoScene scene = stereoScene({.width = 640, .height = 480, .seed = 3});
  // Row 240 (v = 0.5) crosses the wall (9.6) and the box, whose left edge is column 51 (u from
  // 0.08) at disparity 48: the wall from column 51 - 38.4 up to 50 lies behind the box in the
  // right frame. Columns 0..9 of the wall match left of the right frame's edge.
  struct Case {
    int32_t x;
    bool known;
  } const kCases[] = {{0, false}, {9, false}, {10, true}, {12, true}, {13, false}, {50, false},
                      {51, true}, {80, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.x);

    const float d = truthAt(scene, c.x, 240);

    EXPECT_EQ(c.known, std::isfinite(d)) << d;
  }
  EXPECT_EQ(48.0f, truthAt(scene, 51, 240));
  EXPECT_EQ(static_cast<float>(80 * 0.12), truthAt(scene, 10, 240));
}

TEST(StereoScene, DisparitiesStayWithinTheLargestAndReachItsNearEnd) {
  struct Case {
    int32_t width;
    int32_t height;
    int32_t maxDisparity;
  } const kCases[] = {{640, 480, 0}, {97, 61, 40}, {8, 8, 4}, {300, 200, 150}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));

    const StereoScene scene = stereoScene({.width = c.width, .height = c.height,
                                           .maxDisparity = c.maxDisparity});

    ASSERT_EQ(size_t(c.width) * size_t(c.height), scene.groundTruth.size());
    float largest = 0;
    float smallest = float(scene.maxDisparity);
    for (const float d : scene.groundTruth) {
      if (!std::isfinite(d)) continue;
      largest = std::max(largest, d);
      smallest = std::min(smallest, d);
    }
    EXPECT_LE(largest, float(scene.maxDisparity));
    // The ground's bottom row: 0.95 of the largest at the frame's edge, a little less at the
    // row's centre, half a row up (at 8 x 8 that is 0.82).
    EXPECT_GT(largest, 0.8f * float(scene.maxDisparity));
    EXPECT_GT(smallest, 0.0f);
  }
}

TEST(StereoScene, SensorNoiseMovesEachSampleByAtMostItsAmplitude) {
  const StereoScene clean = stereoScene({.width = 64, .height = 48, .noise = 0});
  const StereoScene noisy = stereoScene({.width = 64, .height = 48, .noise = 3});

  int32_t changed = 0;
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const Rgb a = clean.right.at(x, y);
      const Rgb b = noisy.right.at(x, y);
      for (const auto& [p, q] : {std::pair{a.blue, b.blue}, {a.green, b.green}, {a.red, b.red}}) {
        ASSERT_LE(std::abs(int32_t(p) - int32_t(q)), 3);
        changed += p != q;
      }
    }
  }
  EXPECT_GT(changed, 64 * 48);
  EXPECT_EQ(clean.groundTruth.size(), noisy.groundTruth.size());
}

TEST(StereoScene, SameLayoutSamePixelsAndAnotherSeedOthers) {
  const StereoScene first = stereoScene({.width = 40, .height = 30, .seed = 5});
  const StereoScene again = stereoScene({.width = 40, .height = 30, .seed = 5});
  const StereoScene other = stereoScene({.width = 40, .height = 30, .seed = 6});

  int32_t differing = 0;
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 40; ++x) {
      ASSERT_EQ(first.left.at(x, y), again.left.at(x, y));
      ASSERT_EQ(first.right.at(x, y), again.right.at(x, y));
      differing += !(first.left.at(x, y) == other.left.at(x, y));
    }
  }
  EXPECT_GT(differing, 40 * 30 / 2);
}

// A pair that is not quite rectified: the right frame is the unshifted one moved up (or down)
// by the shift, noise and all, and rendered anew in the rows that come into view; the left
// frame and the disparities do not change.
TEST(StereoScene, VerticalShiftMovesTheRightFrameAloneByWholeRows) {
  const SceneLayout plain{.width = 64, .height = 48, .seed = 2, .maxDisparity = 12};
  const StereoScene unshifted = stereoScene(plain);
  for (const int32_t shift : {2, -3}) {
    SCOPED_TRACE(shift);
    SceneLayout layout = plain;
    layout.verticalShift = shift;

    const StereoScene shifted = stereoScene(layout);

    int32_t differing = 0;
    for (int32_t y = 0; y < 48; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        ASSERT_EQ(unshifted.left.at(x, y), shifted.left.at(x, y));
        differing += !(unshifted.right.at(x, y) == shifted.right.at(x, y));
        if (y - shift >= 0 && y - shift < 48) {
          ASSERT_EQ(unshifted.right.at(x, y - shift), shifted.right.at(x, y)) << x << ", " << y;
        }
      }
    }
    EXPECT_GT(differing, 64 * 48 / 2);
    EXPECT_EQ(unshifted.disparity, shifted.disparity);
  }
}

// The disparity of every pixel is the truth's wherever the truth is known, and lies in the
// scene's range everywhere else too.
TEST(StereoScene, EveryPixelsDisparityIsTheTruthWhereTheTruthIsKnown) {
  const StereoScene scene = stereoScene({.width = 96, .height = 64, .seed = 4, .maxDisparity = 16});

  int32_t unknown = 0;
  for (size_t k = 0; k < scene.disparity.size(); ++k) {
    const float d = scene.disparity[k];
    ASSERT_TRUE(d > 0 && d <= 16) << k << ": " << d;
    if (std::isfinite(scene.groundTruth[k])) {
      ASSERT_EQ(scene.groundTruth[k], d) << k;
    } else {
      ++unknown;
    }
  }
  EXPECT_GT(unknown, 0);
}

TEST(StereoScene, RefusesLayoutsOutsideItsLimits) {
  const SceneLayout kRefused[] = {
      {.width = 7, .height = 8},
      {.width = 8, .height = 7},
      {.width = 64, .height = 48, .maxDisparity = 33},
      {.width = 64, .height = 48, .maxDisparity = -1},
      {.width = 64, .height = 48, .noise = 65},
      {.width = 64, .height = 48, .verticalShift = 48},
      {.width = 64, .height = 48, .verticalShift = -48},
  };
  for (const SceneLayout& layout : kRefused) {
    SCOPED_TRACE(std::to_string(layout.width) + " x " + std::to_string(layout.height));

    EXPECT_THROW(stereoScene(layout), std::invalid_argument);
  }
}

// The plain disc (one colour, no texture) of a right frame turned about its centre and moved up
// lies where the turn puts the disc of the unturned frame: the turn's direction, centre and
// order after the shift, read on the picture.
TEST(StereoScene, ATurnedRightFrameShowsTheSceneTurnedAboutItsCentre) {
  const SceneLayout straight{.width = 320, .height = 240, .seed = 3, .noise = 0, .verticalShift = 3};
  SceneLayout turned = straight;
  turned.rightTurn = 5;
  const Rgb disc{60, 200, 230};  // blue, green, red: the generator's yellow disc

  auto discCentre = [&](const Image& frame) {
    double x = 0, y = 0, count = 0;
    for (int32_t row = 0; row < frame.height(); ++row) {
      for (int32_t column = 0; column < frame.width(); ++column) {
        if (frame.at(column, row) != disc) continue;
        x += column;
        y += row;
        ++count;
      }
    }
    EXPECT_GT(count, 1000);
    return std::pair<double, double>{x / count, y / count};
  };
  const auto [x0, y0] = discCentre(stereoScene(straight).right);
  const auto [x1, y1] = discCentre(stereoScene(turned).right);

  const double a = 5 * 3.14159265358979323846 / 180;
  const double cx = 159.5, cy = 119.5;
  EXPECT_NEAR(cx + std::cos(a) * (x0 - cx) - std::sin(a) * (y0 - cy), x1, 0.5);
  EXPECT_NEAR(cy + std::sin(a) * (x0 - cx) + std::cos(a) * (y0 - cy), y1, 0.5);
  EXPECT_THROW(stereoScene({.width = 64, .height = 48, .rightTurn = 10.5}), std::invalid_argument);
}

}  // namespace
}  // namespace stereoprobe::samples
