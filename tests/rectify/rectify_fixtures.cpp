/*
 * Builds the rectification tests' input from one cached synthetic scene. Frames come from it in
 * two ways: a homography warps a scene picture directly, or a rig's raw pixels are traced back
 * through lens and rotation to their place in the picture. Both go through OpenCV Mats with the
 * top row first, while the scene's images and the engine's pair keep the bottom row first, so rows
 * are flipped on entering and on leaving.
 */
#include "tests/rectify/rectify_fixtures.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <numbers>
#include <variant>

#include "engine/pair_view.h"
#include "engine/rectification.h"
#include "engine/snapshot.h"

namespace stereoprobe::testing {

namespace {

// Channels stay in red, green, blue order, not OpenCV's usual BGR. The warps here treat the three
// channels alike, and frameOfMat copies them out in the same order.
cv::Mat matOf(const samples::Image& image) {
  cv::Mat mat(image.height(), image.width(), CV_8UC3);
  for (int32_t row = 0; row < image.height(); ++row) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const samples::Rgb p = image.at(x, image.height() - 1 - row);  // the image keeps the bottom row first
      mat.at<cv::Vec3b>(row, x) = {p.red, p.green, p.blue};
    }
  }
  return mat;
}

// Copies the pixels as one block, so the Mat must be 8-bit, three-channel and continuous; a view
// cut from a wider Mat would bring in bytes from outside it.
rectify::ColourFrame frameOfMat(const cv::Mat& rgb) {
  rectify::ColourFrame frame{rgb.cols, rgb.rows, {}};
  frame.rgb.assign(rgb.data, rgb.data + rgb.total() * 3);
  return frame;
}

// Each raw pixel's place in the scene's picture: undistorted, turned back into the scene camera,
// projected by it.
rectify::ColourFrame rawFrame(const samples::Image& scene, const cv::Matx33d& camera, const cv::Matx33d& rotation,
                              const std::vector<double>& distortion) {
  std::vector<cv::Point2f> raw;
  for (int32_t row = 0; row < kHeight; ++row) {
    for (int32_t x = 0; x < kWidth; ++x) raw.emplace_back(float(x), float(row));
  }
  // The principal point is the middle of the pixel centres: (199.5, 149.5) for 400 x 300.
  const cv::Matx33d sceneCamera(kSceneFocal, 0, (kSceneWidth - 1) / 2.0, 0, kSceneFocal, (kSceneHeight - 1) / 2.0, 0, 0, 1);
  std::vector<cv::Point2f> inScene;
  // The rotation goes from world to camera, so its transpose turns each ray back; passing
  // sceneCamera makes the results pixels instead of normalised coordinates.
  cv::undistortPoints(raw, inScene, camera, distortion, rotation.t(), sceneCamera);
  // The map borrows inScene's memory without a copy, so the vector must outlive the remap. Its
  // points were added row by row, which is the order the Mat reads them in.
  cv::Mat map(kHeight, kWidth, CV_32FC2, inScene.data());
  cv::Mat out;
  cv::remap(matOf(scene), out, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return frameOfMat(out);
}

}  // namespace

const samples::StereoScene& testScene() {
  static const samples::StereoScene scene = samples::stereoScene(
      {.width = kSceneWidth, .height = kSceneHeight, .seed = 7, .maxDisparity = kMaxDisparity});
  return scene;
}

rectify::ColourFrame frameOf(const samples::Image& image) { return frameOfMat(matOf(image)); }

rectify::ColourFrame warpedFrame(const samples::Image& scene, const cv::Matx33d& g, cv::Size size) {
  cv::Mat out;
  // Without WARP_INVERSE_MAP, OpenCV takes g as source to destination and inverts it itself.
  cv::warpPerspective(matOf(scene), out, cv::Mat(g), size, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return frameOfMat(out);
}

cv::Matx33d turnedAndMoved(double degrees, double dx, double dy) {
  const cv::Point2d centre((kWidth - 1) / 2.0, (kHeight - 1) / 2.0);
  // Scene pixel (40, 30) becomes frame pixel (0, 0): (400 - 320) / 2 and (300 - 240) / 2.
  const cv::Matx33d cut(1, 0, -(kSceneWidth - kWidth) / 2.0, 0, 1, -(kSceneHeight - kHeight) / 2.0, 0, 0, 1);
  const double a = degrees * std::numbers::pi / 180;
  const cv::Matx33d toCentre(1, 0, -centre.x, 0, 1, -centre.y, 0, 0, 1);
  // With y downward, a positive angle is clockwise: 90 degrees sends (1, 0) to (0, 1), which is
  // below.
  const cv::Matx33d turn(std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1);
  const cv::Matx33d back(1, 0, centre.x + dx, 0, 1, centre.y + dy, 0, 0, 1);
  // Applied from right to left: the cut comes first, so the turn is about the frame's centre, not
  // the scene's.
  return back * turn * toCentre * cut;
}

cv::Point2d applied(const cv::Matx33d& h, const cv::Point2d& p) {
  const cv::Vec3d q = h * cv::Vec3d(p.x, p.y, 1);
  return {q[0] / q[2], q[1] / q[2]};
}

cv::Matx33d matrixOf(const rectify::Homography& h) { return cv::Matx33d(h.data()); }

double trueDisparity(cv::Point2d p) {
  const int32_t x = int32_t(std::lround(p.x));
  const int32_t row = int32_t(std::lround(p.y));
  if (x < 0 || row < 0 || x >= kSceneWidth || row >= kSceneHeight) return NAN;
  // The disparities are stored bottom row first: row 0 starts at index 299 * 400.
  return testScene().disparity[size_t(kSceneHeight - 1 - row) * kSceneWidth + size_t(x)];
}

cv::Matx33d rotation(const cv::Vec3d& axis, double degrees) {
  cv::Matx33d r;
  // Rodrigues reads the angle from the vector's length, hence the division by the norm; the axis
  // may have any length but zero.
  cv::Rodrigues(axis * (degrees * std::numbers::pi / 180 / cv::norm(axis)), r);
  return r;
}

Rig rigOf(const cv::Matx33d& leftRotation, const cv::Matx33d& rightRotation, const std::vector<double>& leftDistortion) {
  Rig rig;
  rig.camera = cv::Matx33d(kSceneFocal, 0, (kWidth - 1) / 2.0, 0, kSceneFocal, (kHeight - 1) / 2.0, 0, 0, 1);
  rig.leftRotation = leftRotation;
  rig.rightRotation = rightRotation;
  rig.left = rawFrame(testScene().left, rig.camera, leftRotation, leftDistortion);
  rig.right = rawFrame(testScene().right, rig.camera, rightRotation, {0, 0, 0, 0});
  rectify::StereoCalibration& c = rig.calibration;
  std::copy(rig.camera.val, rig.camera.val + 9, c.leftMatrix.begin());
  c.rightMatrix = c.leftMatrix;
  c.leftDistortion = leftDistortion;
  c.rightDistortion = {0, 0, 0, 0};
  // X_right = R X_left + T for the cameras X_k = R_k (X - C_k), C_left = 0, C_right = (B, 0, 0).
  const cv::Matx33d r = rightRotation * leftRotation.t();
  // Substituting X = R_left^T X_left into the right camera leaves -R_right C_right; with no
  // rotations T is (-100, 0, 0).
  const cv::Vec3d t = -(rightRotation * cv::Vec3d(kSceneBaseline, 0, 0));
  std::copy(r.val, r.val + 9, c.rotation.begin());
  c.translation = {t[0], t[1], t[2]};
  c.width = kWidth;
  c.height = kHeight;
  return rig;
}

// Both frames are indexed by the left one's size, so the right one must be as large.
PairPtr pairOf(const rectify::ColourFrame& left, const rectify::ColourFrame& right) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  pair->FrameWidth = left.width;
  pair->FrameHeight = left.height;
  for (int32_t row = 0; row < left.height; ++row) {
    for (int32_t x = 0; x < left.width; ++x) {
      const size_t at = 3 * (size_t(row) * size_t(left.width) + size_t(x));
      const int32_t y = left.height - 1 - row;
      // The engine's pixels take the channels in reverse, blue first.
      pair->LeftPixels[x][y] = {left.rgb[at + 2], left.rgb[at + 1], left.rgb[at]};
      pair->RightPixels[x][y] = {right.rgb[at + 2], right.rgb[at + 1], right.rgb[at]};
    }
  }
  return pair;
}

std::optional<int32_t> rowsOffByTheEngine(const rectify::ColourFrame& left, const rectify::ColourFrame& right,
                                           int32_t maxDisparity) {
  const PairPtr pair = pairOf(left, right);
  const auto frames = engine::StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                                   engine::sampleViewOf(*pair, Side::Right));
  const engine::RectificationParams params{.radius = 4, .minDisparity = 0, .maxDisparity = maxDisparity,
                                           .maxVerticalOffset = 6, .gridStep = 8};
  const auto outcome = engine::checkRectification(frames, params, {}, nullptr);
  // An outcome without a report makes std::get throw, so it can't pass for nullopt.
  return engine::rowsOff(std::get<engine::RectificationReport>(outcome));
}

}  // namespace stereoprobe::testing
