// Two photos of the generator's scene, each turned and moved by a known homography: after the
// uncalibrated rectification the rows agree (by the engine's own check, and on every pixel of
// the scene whose disparity is known), nothing is mirrored, the homographies keep right angles
// and the aspect ratio, the range starts at 0, and every run gives the same result.
#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "rectify/rectify.h"
#include "tests/rectify/rectify_fixtures.h"

namespace stereoprobe::rectify {
namespace {

using testing::applied;
using testing::kHeight;
using testing::kWidth;

// A pair as two photos might give it: the left one turned a little, the right one turned the
// other way and moved up, as a hand-held camera does between two shots.
struct TurnedPair {
  cv::Matx33d leftWarp = testing::turnedAndMoved(-1.0, 0, 0);
  cv::Matx33d rightWarp = testing::turnedAndMoved(2.0, 3, -4);
  ColourFrame left = testing::warpedFrame(testing::testScene().left, leftWarp);
  ColourFrame right = testing::warpedFrame(testing::testScene().right, rightWarp);
};

const TurnedPair& turnedPair() {
  static const TurnedPair pair;
  return pair;
}

const Rectified& rectifiedTurnedPair() {
  static const Rectified result = std::get<Rectified>(rectifyUncalibrated(turnedPair().left, turnedPair().right, nullptr));
  return result;
}

TEST(Uncalibrated, RowsThatWereOffAgreeAfterwards) {
  const TurnedPair& pair = turnedPair();

  const Outcome outcome = rectifyUncalibrated(pair.left, pair.right, nullptr);

  ASSERT_TRUE(std::holds_alternative<Rectified>(outcome)) << std::get<Refusal>(outcome).reason;
  const Rectified& r = std::get<Rectified>(outcome);
  const int32_t range = *r.calibration.ndisp - 1;
  EXPECT_NE(std::optional<int32_t>(0), testing::rowsOffByTheEngine(pair.left, pair.right, range));
  EXPECT_EQ(std::optional<int32_t>(0), testing::rowsOffByTheEngine(r.left, r.right, range));
  EXPECT_LT(r.report.dyMedian, 0.2);
  EXPECT_LT(r.report.dy90, 0.5);
  EXPECT_GE(r.report.inliers, kMinInliers);
  EXPECT_EQ(int32_t(r.inliers.size()), r.report.inliers);
  EXPECT_EQ(kWidth, r.left.width);
  EXPECT_EQ(kHeight, r.right.height);
}

// Not only where SIFT found matches: every pixel of the scene with a known disparity, taken
// through the photo's warp and the rectification, lands on one row in both frames.
TEST(Uncalibrated, EveryKnownPointOfTheSceneLandsOnOneRowInBothFrames) {
  const TurnedPair& pair = turnedPair();
  const Rectified& r = rectifiedTurnedPair();
  const cv::Matx33d left = testing::matrixOf(r.leftHomography) * pair.leftWarp;
  const cv::Matx33d right = testing::matrixOf(r.rightHomography) * pair.rightWarp;

  std::vector<double> dy;
  for (int32_t row = 0; row < testing::kSceneHeight; row += 4) {
    for (int32_t x = 0; x < testing::kSceneWidth; x += 4) {
      const double d = testing::trueDisparity({double(x), double(row)});
      const cv::Point2d inLeftFrame = applied(pair.leftWarp, {double(x), double(row)});
      const bool seen = inLeftFrame.x >= 0 && inLeftFrame.x <= kWidth - 1 && inLeftFrame.y >= 0 && inLeftFrame.y <= kHeight - 1;
      if (!seen || !std::isfinite(d)) continue;
      dy.push_back(std::abs(applied(left, {double(x), double(row)}).y - applied(right, {x - d, double(row)}).y));
    }
  }

  ASSERT_GT(dy.size(), size_t(1000));
  std::sort(dy.begin(), dy.end());
  EXPECT_LT(dy[dy.size() / 2], 0.25);
  EXPECT_LT(dy[dy.size() * 95 / 100], 0.6);
}

// The scene's corners keep their places: left stays left and top stays top in both frames.
TEST(Uncalibrated, NothingIsMirrored) {
  const TurnedPair& pair = turnedPair();
  const Rectified& r = rectifiedTurnedPair();
  struct Case {
    const char* name;
    cv::Matx33d sceneToResult;
  } const kCases[] = {
      {"left", testing::matrixOf(r.leftHomography) * pair.leftWarp},
      {"right", testing::matrixOf(r.rightHomography) * pair.rightWarp},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const cv::Point2d centre(testing::kSceneWidth / 2.0, testing::kSceneHeight / 2.0);

    const cv::Point2d at = applied(c.sceneToResult, centre);
    const cv::Point2d right = applied(c.sceneToResult, centre + cv::Point2d(50, 0));
    const cv::Point2d below = applied(c.sceneToResult, centre + cv::Point2d(0, 50));

    EXPECT_GT(right.x - at.x, 40);
    EXPECT_LT(std::abs(right.y - at.y), 5);
    EXPECT_GT(below.y - at.y, 40);
    EXPECT_LT(std::abs(below.x - at.x), 5);
  }
}

TEST(Uncalibrated, TheHomographiesKeepRightAnglesAndTheAspectRatio) {
  const Rectified& r = rectifiedTurnedPair();

  for (const Shape& shape : {r.report.leftShape, r.report.rightShape}) {
    EXPECT_NEAR(90, shape.angleDegrees, 1e-6);
    EXPECT_NEAR(1, shape.aspectRatio, 1e-9);
  }
}

// Every point of the scene seen in both frames lies, after rectification, within 0..ndisp - 1
// (the farthest, the wall, at 0 as in the datasets), and ndisp reaches a tenth beyond the
// largest inlier disparity. The calibration is the frames' size with a range and no camera.
TEST(Uncalibrated, TheSceneLiesWithinZeroToNdispAfterwards) {
  const TurnedPair& pair = turnedPair();
  const Rectified& r = rectifiedTurnedPair();
  const cv::Matx33d left = testing::matrixOf(r.leftHomography) * pair.leftWarp;
  const cv::Matx33d right = testing::matrixOf(r.rightHomography) * pair.rightWarp;
  const samples::StereoScene& scene = testing::testScene();

  double least = INFINITY;
  double largest = -INFINITY;
  for (int32_t row = 0; row < testing::kSceneHeight; row += 2) {
    for (int32_t x = 0; x < testing::kSceneWidth; x += 2) {
      const float d = scene.groundTruth[size_t(testing::kSceneHeight - 1 - row) * testing::kSceneWidth + size_t(x)];
      const cv::Point2d l = applied(pair.leftWarp, {double(x), double(row)});
      const cv::Point2d rr = applied(pair.rightWarp, {x - d, double(row)});
      const bool seen = l.x >= 0 && l.x <= kWidth - 1 && l.y >= 0 && l.y <= kHeight - 1 && rr.x >= 0 &&
                        rr.x <= kWidth - 1 && rr.y >= 0 && rr.y <= kHeight - 1;
      if (!seen || !std::isfinite(d)) continue;
      const double rectified = applied(left, {double(x), double(row)}).x - applied(right, {x - d, double(row)}).x;
      least = std::min(least, rectified);
      largest = std::max(largest, rectified);
    }
  }

  const int32_t ndisp = *r.calibration.ndisp;
  EXPECT_NEAR(0, least, 0.5);
  EXPECT_LE(largest, ndisp - 1);
  EXPECT_NEAR(0, r.report.disparityMin, 1e-9);
  EXPECT_LE(1.1 * r.report.disparityMax, ndisp - 1);
  EXPECT_GT(1.1 * r.report.disparityMax, ndisp - 2);
  // The scene's disparities span most of 0..32, seen a little smaller through the turns.
  EXPECT_GT(r.report.disparityMax, 20);
  EXPECT_FALSE(r.calibration.camera.has_value());
  EXPECT_EQ(kWidth, r.calibration.width);
  EXPECT_EQ(kHeight, r.calibration.height);
  EXPECT_EQ(std::round(r.report.dyMean * 1000) / 1000, r.calibration.dyavg);
  EXPECT_EQ(std::round(r.report.dyMax * 1000) / 1000, r.calibration.dymax);
}

// A turn and a shift for which OpenCV's own homographies, with F at the scale MAGSAC++ gives it,
// leave the rows tens of pixels apart (its left homography is nearly of rank 1): they agree
// afterwards all the same.
TEST(Uncalibrated, RowsAgreeWhereOpenCvsHomographiesAloneLeaveThemApart) {
  const samples::StereoScene scene = samples::stereoScene(
      {.width = 1282, .height = 1110, .seed = 3, .maxDisparity = 160, .verticalShift = -8, .rightTurn = -3});

  const Outcome outcome = rectifyUncalibrated(testing::frameOf(scene.left), testing::frameOf(scene.right), nullptr);

  ASSERT_TRUE(std::holds_alternative<Rectified>(outcome)) << std::get<Refusal>(outcome).reason;
  const Report& report = std::get<Rectified>(outcome).report;
  EXPECT_LT(report.dyMedian, 0.2);
  EXPECT_LT(report.dy90, 0.5);
}

// OpenCV spreads SIFT and the warps over its threads; the result does not depend on them, nor on
// anything left from an earlier run.
TEST(Uncalibrated, EveryRunGivesTheSameResultWhateverOpenCvsThreads) {
  const TurnedPair& pair = turnedPair();
  const Rectified& first = rectifiedTurnedPair();
  const int threads = cv::getNumThreads();

  cv::setNumThreads(1);
  const Outcome single = rectifyUncalibrated(pair.left, pair.right, nullptr);
  cv::setNumThreads(threads);
  const Outcome again = rectifyUncalibrated(pair.left, pair.right, nullptr);

  for (const Outcome* outcome : {&single, &again}) {
    ASSERT_TRUE(std::holds_alternative<Rectified>(*outcome));
    const Rectified& r = std::get<Rectified>(*outcome);
    EXPECT_EQ(first.left, r.left);
    EXPECT_EQ(first.right, r.right);
    EXPECT_EQ(first.leftHomography, r.leftHomography);
    EXPECT_EQ(first.rightHomography, r.rightHomography);
    EXPECT_EQ(first.report.matches, r.report.matches);
    EXPECT_EQ(first.report.inliers, r.report.inliers);
    EXPECT_EQ(first.report.dyMax, r.report.dyMax);
  }
}

TEST(Uncalibrated, AStopAskedForEndsTheRunCancelled) {
  const std::atomic<bool> stop{true};

  const Outcome outcome = rectifyUncalibrated(turnedPair().left, turnedPair().right, &stop);

  ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
  EXPECT_EQ(Status::Cancelled, std::get<Refusal>(outcome).status);
}

// A frame turned a quarter clockwise: a pair taken one camera above the other.
ColourFrame quarterTurned(const ColourFrame& frame) {
  ColourFrame turned{frame.height, frame.width, std::vector<uint8_t>(frame.rgb.size())};
  for (int32_t row = 0; row < frame.height; ++row) {
    for (int32_t x = 0; x < frame.width; ++x) {
      const size_t from = 3 * (size_t(row) * size_t(frame.width) + size_t(x));
      const size_t to = 3 * (size_t(x) * size_t(turned.width) + size_t(frame.height - 1 - row));
      std::copy_n(frame.rgb.begin() + long(from), 3, turned.rgb.begin() + long(to));
    }
  }
  return turned;
}

// Both photos seen through one projective warp that brings the point at infinity along the rows
// (where a sideways step puts the epipole) to (300, 120), inside the frames: the epipoles of a
// camera that moved toward the scene.
cv::Matx33d epipoleInsideWarp() {
  const double k = 1.0 / testing::kSceneWidth;
  return cv::Matx33d(300 * k, 0, 0, 120 * k, 1, -(testing::kSceneHeight - kHeight) / 2.0, k, 0, 1);
}

TEST(Uncalibrated, RefusesPairsItCannotRectifyAndSaysWhy) {
  const samples::StereoScene& scene = testing::testScene();
  const cv::Matx33d straight = testing::turnedAndMoved(0, 0, 0);
  const ColourFrame left = testing::warpedFrame(scene.left, straight);
  const ColourFrame right = testing::warpedFrame(scene.right, straight);
  const samples::StereoScene other = samples::stereoScene(
      {.width = testing::kSceneWidth, .height = testing::kSceneHeight, .seed = 8, .maxDisparity = testing::kMaxDisparity});
  const ColourFrame plain{kWidth, kHeight, std::vector<uint8_t>(size_t(3) * kWidth * kHeight, 128)};
  struct Case {
    const char* name;
    ColourFrame left;
    ColourFrame right;
    std::string reasonStart;
    std::string reasonEnd;
  } const kCases[] = {
      {"two sizes", left, testing::warpedFrame(scene.right, straight, {300, kHeight}),
       "the left frame is 320 x 240 but the right one 300 x 240: the frames must be of one size", ""},
      {"an empty frame", left, ColourFrame{}, "a frame is empty", ""},
      {"a plain frame", left, plain, "too few matches (0): do the frames overlap?", ""},
      {"another scene", left, testing::warpedFrame(other.right, straight), "too few matches (",
       "): do the frames overlap?"},
      {"the epipole inside", testing::warpedFrame(scene.left, epipoleInsideWarp()),
       testing::warpedFrame(scene.right, epipoleInsideWarp()), "the epipole lies inside the left frame (at x 30",
       "): the camera moved toward the scene, not sideways; rows cannot be aligned by homographies, the "
       "pair needs another rectification (or photos taken a step sideways)"},
      {"one camera above the other", quarterTurned(left), quarterTurned(right),
       "the epipolar lines run up and down (one camera was above the other): the rows would be the "
       "frames' columns; take the photos side by side", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const Outcome outcome = rectifyUncalibrated(c.left, c.right, nullptr);

    ASSERT_TRUE(std::holds_alternative<Refusal>(outcome));
    const Refusal& refusal = std::get<Refusal>(outcome);
    EXPECT_EQ(Status::Refused, refusal.status);
    EXPECT_TRUE(refusal.reason.starts_with(c.reasonStart)) << refusal.reason;
    EXPECT_TRUE(refusal.reason.ends_with(c.reasonEnd)) << refusal.reason;
  }
}

}  // namespace
}  // namespace stereoprobe::rectify
