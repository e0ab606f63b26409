// The geometry that makes OpenCV's rectifying homographies well-behaved, on homographies whose
// effect is known.
#include "rectify/homographies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace stereoprobe::rectify {
namespace {

const cv::Size kSize(320, 240);

// Homographies of the kinds Hartley's method returns: turns, projective tilts, unequal scales and
// shears, and mirrors.
struct Case {
  const char* name;
  cv::Matx33d h;
};
const Case kHomographies[] = {
    {"a turn", cv::Matx33d(0.998, -0.052, 10, 0.052, 0.998, -4, 0, 0, 1)},
    {"a projective tilt", cv::Matx33d(1.1, 0.02, -5, 0.01, 0.95, 3, 2e-4, -1e-4, 1)},
    {"unequal scales and a shear", cv::Matx33d(0.5, 0.3, 0, 0, 1.7, 0, 0, 0, 1)},
    {"a mirror", cv::Matx33d(-1, 0, 319, 0, 1, 0, 0, 0, 1)},
};

TEST(Homographies, TheShearKeepsRightAnglesAndTheAspectRatioAndMovesPointsAlongRowsOnly) {
  for (const Case& c : kHomographies) {
    SCOPED_TRACE(c.name);

    const cv::Matx33d s = sheared(c.h, kSize);

    const Shape after = shapeOf(s, kSize);
    EXPECT_NEAR(90, after.angleDegrees, 1e-9);
    EXPECT_NEAR(1, after.aspectRatio, 1e-12);
    for (const cv::Point2d p : {cv::Point2d(0, 0), cv::Point2d(319, 17), cv::Point2d(150.5, 239)}) {
      EXPECT_NEAR(applied(c.h, p).y, applied(s, p).y, 1e-9);
    }
    // The shear itself mirrors nothing: a step right goes the way it went before.
    const cv::Point2d centre(159.5, 119.5);
    const double stepBefore = applied(c.h, centre + cv::Point2d(1, 0)).x - applied(c.h, centre).x;
    const double stepAfter = applied(s, centre + cv::Point2d(1, 0)).x - applied(s, centre).x;
    EXPECT_EQ(stepBefore > 0, stepAfter > 0);
  }
}

TEST(Homographies, AFrameWithoutBendIsLeftAsItIs) {
  const cv::Matx33d identity = cv::Matx33d::eye();

  const Shape shape = shapeOf(identity, kSize);
  const cv::Matx33d s = sheared(identity, kSize);

  EXPECT_EQ(90, shape.angleDegrees);
  EXPECT_EQ(1, shape.aspectRatio);
  EXPECT_EQ(0, cv::norm(s - identity, cv::NORM_INF));
}

// Rows upside down in both frames, and the right frame mirrored on its own: turned back so that
// left stays left and top stays top, and a point on one row in both frames stays on one row.
TEST(Homographies, MirroredFramesAreTurnedBackWithTheirRowsStillShared) {
  const cv::Matx33d upsideDown(1, 0, 0, 0, -1, 239, 0, 0, 1);
  const cv::Matx33d mirrored(-1, 0, 319, 0, -1, 239, 0, 0, 1);
  const cv::Point2d leftPoint(100, 50);
  const cv::Point2d rightPoint(80, 50);

  const auto outcome = oriented({upsideDown, mirrored}, kSize);

  ASSERT_TRUE(std::holds_alternative<HomographyPair>(outcome));
  const HomographyPair& h = std::get<HomographyPair>(outcome);
  for (const cv::Matx33d* one : {&h.left, &h.right}) {
    EXPECT_EQ(1, (*one)(0, 0));
    EXPECT_EQ(1, (*one)(1, 1));
  }
  EXPECT_EQ(applied(h.left, leftPoint).y, applied(h.right, rightPoint).y);
}

TEST(Homographies, RowsThatWouldBeColumnsAreRefused) {
  const cv::Matx33d quarter(0, -1, 239, 1, 0, 0, 0, 0, 1);

  const auto outcome = oriented({quarter, quarter}, kSize);

  ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
  EXPECT_TRUE(std::get<Refusal>(outcome).reason.starts_with("the epipolar lines run up and down")) << std::get<Refusal>(outcome).reason;
}

// Both frames twice too large and apart by 30 pixels of least disparity: one scale brings the
// box around both into the frame, centred, and the right frame moves so the least disparity is 0.
TEST(Homographies, FramingFitsBothFramesAndStartsTheDisparitiesAtZero) {
  const cv::Matx33d twice(2, 0, 0, 0, 2, 0, 0, 0, 1);
  const std::vector<cv::Point2f> left = {{100, 50}, {200, 100}, {300, 200}};
  const std::vector<cv::Point2f> right = {{70, 50}, {150, 100}, {200, 200}};

  const auto outcome = framed({twice, twice}, kSize, left, right);

  ASSERT_TRUE(std::holds_alternative<HomographyPair>(outcome));
  const HomographyPair& h = std::get<HomographyPair>(outcome);
  double least = INFINITY;
  for (size_t k = 0; k < left.size(); ++k) least = std::min(least, applied(h.left, left[k]).x - applied(h.right, right[k]).x);
  EXPECT_NEAR(0, least, 1e-9);
  // The right frame moved right by 2 x 30 pixels before the fit: the box is 640 + 60 wide.
  const double scale = 320.0 / 700;
  EXPECT_NEAR(2 * scale, h.left(0, 0), 1e-12);
  EXPECT_NEAR(-0.5, applied(h.left, {-0.5, -0.5}).x, 1e-9);
  EXPECT_NEAR(319.5, applied(h.right, {319.5, 239.5}).x, 1e-9);
  EXPECT_NEAR((240 - scale * 480) / 2 - 0.5, applied(h.left, {-0.5, -0.5}).y, 1e-9);
}

TEST(Homographies, FramingRefusesAFrameThatStraddlesInfinity) {
  const cv::Matx33d vanishingInside(1, 0, 0, 0, 1, 0, -1.0 / 200, 0, 1);  // w = 0 at x = 200
  const std::vector<cv::Point2f> points = {{10, 10}};

  const auto outcome = framed({cv::Matx33d::eye(), vanishingInside}, kSize, points, points);

  ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
  EXPECT_TRUE(std::get<Refusal>(outcome).reason.starts_with("rectifying would send part of a frame to infinity"));
}

}  // namespace
}  // namespace stereoprobe::rectify
