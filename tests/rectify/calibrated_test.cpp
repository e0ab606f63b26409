// A rig of two cameras seeing the generator's scene, turned by known rotations, with its stereo
// calibration: after the calibrated rectification the rows agree, the depths are the scene's
// (the result's focal length and baseline are the rig's), and a rig that is already rectified
// gives back its own frames.
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rectify/rectify.h"
#include "tests/rectify/rectify_fixtures.h"

namespace stereoprobe::rectify {
namespace {

using testing::kHeight;
using testing::kWidth;

// The left camera rolled, pitched and yawed a little, the right one as the scene's: its rows are
// off by several pixels (the pitch) and slanted (the roll).
const testing::Rig& turnedRig() {
  static const testing::Rig rig = testing::rigOf(
      testing::rotation({0, 0, 1}, 2.0) * testing::rotation({1, 0, 0}, 1.0) * testing::rotation({0, 1, 0}, 1.0),
      cv::Matx33d::eye());
  return rig;
}

const Rectified& rectifiedTurnedRig() {
  static const Rectified result = std::get<Rectified>(
      rectifyCalibrated(turnedRig().left, turnedRig().right, turnedRig().calibration, 0, nullptr));
  return result;
}

TEST(Calibrated, RowsThatWereOffAgreeAfterwards) {
  const testing::Rig& rig = turnedRig();

  const Outcome outcome = rectifyCalibrated(rig.left, rig.right, rig.calibration, 0, nullptr);

  ASSERT_TRUE(std::holds_alternative<Rectified>(outcome)) << std::get<Refusal>(outcome).reason;
  const Rectified& r = std::get<Rectified>(outcome);
  const int32_t range = *r.calibration.ndisp - 1;
  EXPECT_NE(std::optional<int32_t>(0), testing::rowsOffByTheEngine(rig.left, rig.right, range));
  EXPECT_EQ(std::optional<int32_t>(0), testing::rowsOffByTheEngine(r.left, r.right, range));
  EXPECT_LT(r.report.dyMedian, 0.2);
  EXPECT_LT(r.report.dy90, 0.5);
  EXPECT_EQ(kWidth, r.left.width);
  EXPECT_EQ(kHeight, r.left.height);
}

// Each inlier's depth through the result's calibration, Z = f B / (d + doffs), is the depth of
// the scene point it shows: the focal length and the baseline are the rig's.
TEST(Calibrated, DepthsThroughTheResultsCalibrationAreTheScenes) {
  const testing::Rig& rig = turnedRig();
  const Rectified& r = rectifiedTurnedRig();
  ASSERT_TRUE(r.calibration.camera.has_value());
  const engine::Camera& camera = *r.calibration.camera;
  // Back from the rectified left frame to the raw one (no distortion here), then into the scene.
  const cv::Matx33d sceneCamera(testing::kSceneFocal, 0, (testing::kSceneWidth - 1) / 2.0, 0, testing::kSceneFocal,
                                (testing::kSceneHeight - 1) / 2.0, 0, 0, 1);
  const cv::Matx33d resultToScene =
      sceneCamera * rig.leftRotation.t() * rig.camera.inv() * testing::matrixOf(r.leftHomography).inv();

  std::vector<double> relativeErrors;
  for (const MatchedPoints& m : r.inliers) {
    const double d = testing::trueDisparity(testing::applied(resultToScene, {m.leftX, m.leftY}));
    if (!std::isfinite(d)) continue;
    const double trueDepth = testing::kSceneFocal * testing::kSceneBaseline / d;
    const double depth = camera.focal * camera.baseline / (m.leftX - m.rightX + camera.doffs);
    relativeErrors.push_back(std::abs(depth / trueDepth - 1));
  }

  EXPECT_EQ(testing::kSceneBaseline, camera.baseline);
  EXPECT_EQ(0, camera.doffs);
  ASSERT_GT(relativeErrors.size(), size_t(50));
  std::sort(relativeErrors.begin(), relativeErrors.end());
  EXPECT_LT(relativeErrors[relativeErrors.size() / 2], 0.02);
  // alpha 0 zooms in just enough to show valid pixels alone: a little, for turns of 2 degrees.
  EXPECT_GT(camera.focal, testing::kSceneFocal);
  EXPECT_LT(camera.focal, 1.1 * testing::kSceneFocal);
}

// A rig already rectified and without distortion is left as it is: the same pixels, the rig's
// own focal length, principal point and baseline.
TEST(Calibrated, ARigAlreadyRectifiedGivesBackItsOwnFramesAndCamera) {
  const testing::Rig rig = testing::rigOf(cv::Matx33d::eye(), cv::Matx33d::eye());

  const Outcome outcome = rectifyCalibrated(rig.left, rig.right, rig.calibration, 0, nullptr);

  ASSERT_TRUE(std::holds_alternative<Rectified>(outcome)) << std::get<Refusal>(outcome).reason;
  const Rectified& r = std::get<Rectified>(outcome);
  EXPECT_EQ(rig.left, r.left);
  EXPECT_EQ(rig.right, r.right);
  ASSERT_TRUE(r.calibration.camera.has_value());
  EXPECT_NEAR(testing::kSceneFocal, r.calibration.camera->focal, 1e-9);
  EXPECT_NEAR(rig.camera(0, 2), r.calibration.camera->cx, 1e-9);
  EXPECT_NEAR(rig.camera(1, 2), r.calibration.camera->cy, 1e-9);
  EXPECT_EQ(testing::kSceneBaseline, r.calibration.camera->baseline);
  for (const Shape& shape : {r.report.leftShape, r.report.rightShape}) {
    EXPECT_NEAR(90, shape.angleDegrees, 1e-9);
    EXPECT_NEAR(1, shape.aspectRatio, 1e-12);
  }
}

// A barrel-distorted left lens: the remap undoes it with the rotation, and the rows agree.
TEST(Calibrated, TheLensDistortionIsUndoneToo) {
  const testing::Rig rig = testing::rigOf(testing::rotation({0, 0, 1}, -1.5) * testing::rotation({1, 0, 0}, -0.8),
                                          cv::Matx33d::eye(), {-0.25, 0.05, 0, 0});

  const Outcome outcome = rectifyCalibrated(rig.left, rig.right, rig.calibration, 0, nullptr);

  ASSERT_TRUE(std::holds_alternative<Rectified>(outcome)) << std::get<Refusal>(outcome).reason;
  const Rectified& r = std::get<Rectified>(outcome);
  EXPECT_NE(std::optional<int32_t>(0), testing::rowsOffByTheEngine(rig.left, rig.right, *r.calibration.ndisp - 1));
  EXPECT_EQ(std::optional<int32_t>(0), testing::rowsOffByTheEngine(r.left, r.right, *r.calibration.ndisp - 1));
  EXPECT_LT(r.report.dy90, 0.5);
}

TEST(Calibrated, RefusesWhatItCannotRectifyAndSaysWhy) {
  const testing::Rig& rig = turnedRig();
  StereoCalibration otherSize = rig.calibration;
  otherSize.width = 640;
  otherSize.height = 480;
  StereoCalibration above = rig.calibration;
  above.translation = {0, -100, 0};
  StereoCalibration swapped = rig.calibration;
  swapped.translation = {100, 0, 0};
  const ColourFrame plain{kWidth, kHeight, std::vector<uint8_t>(size_t(3) * kWidth * kHeight, 128)};
  const ColourFrame narrower = testing::warpedFrame(testing::testScene().right, testing::turnedAndMoved(0, 0, 0), {300, kHeight});
  struct Case {
    const char* name;
    const ColourFrame& left;
    const ColourFrame& right;
    const StereoCalibration& calibration;
    double alpha;
    std::string reason;
  } const kCases[] = {
      {"frames of another size", rig.left, rig.right, otherSize, 0,
       "the calibration is for frames of 640 x 480, the frames are 320 x 240"},
      {"frames of two sizes", rig.left, narrower, rig.calibration, 0,
       "the left frame is 320 x 240 but the right one 300 x 240: the frames must be of one size"},
      {"alpha above 1", rig.left, rig.right, rig.calibration, 1.5, "alpha must lie in 0..1"},
      {"one camera above the other", rig.left, rig.right, above, 0,
       "the calibration's cameras are one above the other (T runs along y): the rows would be the frames' columns"},
      {"the frames the other way round", rig.left, rig.right, swapped, 0,
       "in the calibration the second camera is to the left of the first (T's x is positive): give the frames "
       "the other way round"},
      {"nothing to match on the result", plain, plain, rig.calibration, 0, "too few matches (0): do the frames overlap?"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const Outcome outcome = rectifyCalibrated(c.left, c.right, c.calibration, c.alpha, nullptr);

    ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
    EXPECT_EQ(Status::Refused, std::get<Refusal>(outcome).status);
    EXPECT_EQ(c.reason, std::get<Refusal>(outcome).reason);
  }
}

TEST(Calibrated, AStopAskedForEndsTheRunCancelled) {
  const std::atomic<bool> stop{true};

  const Outcome outcome = rectifyCalibrated(turnedRig().left, turnedRig().right, turnedRig().calibration, 0, &stop);

  ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
  EXPECT_EQ(Status::Cancelled, std::get<Refusal>(outcome).status);
}

}  // namespace
}  // namespace stereoprobe::rectify
