#pragma once

#include <opencv2/core.hpp>

#include <vector>

#include "core/stereo_pair.h"
#include "rectify/colour_frame.h"
#include "rectify/rectify.h"
#include "rectify/stereo_calibration.h"
#include "tools/samples/scene.h"

// Pairs that are not rectified, made from the generator's scene, whose every disparity is known:
// its frames warped by known homographies (two photos), or seen by a rig of known rotations (the
// rig's raw frames and its stereo calibration). Coordinates are OpenCV's, as the rectify layer's:
// x from the left column's centre, y from the TOP row's centre.
namespace stereoprobe::testing {

// The scene is rendered larger than the frames cut from it, so that frames turned by a few
// degrees still show the scene in every pixel.
inline constexpr int32_t kSceneWidth = 400;
inline constexpr int32_t kSceneHeight = 300;
inline constexpr int32_t kWidth = 320;
inline constexpr int32_t kHeight = 240;
inline constexpr int32_t kMaxDisparity = 32;
inline constexpr double kSceneFocal = kSceneWidth;  // the generator's camera: f = width, 100 mm apart
inline constexpr double kSceneBaseline = 100;

const samples::StereoScene& testScene();

rectify::ColourFrame frameOf(const samples::Image& image);

// The frame a homography g (scene pixel -> frame pixel) makes of a scene picture, bilinear.
rectify::ColourFrame warpedFrame(const samples::Image& scene, const cv::Matx33d& g, cv::Size size = {kWidth, kHeight});

// From the scene's pixels to a kWidth x kHeight frame cut from its middle, turned by `degrees`
// (clockwise on the screen) about the frame's centre and then moved by (dx, dy).
cv::Matx33d turnedAndMoved(double degrees, double dx, double dy);

cv::Point2d applied(const cv::Matx33d& h, const cv::Point2d& p);
cv::Matx33d matrixOf(const rectify::Homography& h);

// The true disparity at the scene's left pixel nearest to p; NaN outside the scene.
double trueDisparity(cv::Point2d p);

// A rotation of a camera: `degrees` about the axis (x right, y down, z forward).
cv::Matx33d rotation(const cv::Vec3d& axis, double degrees);

// A rig of the scene's two cameras (same centres, 100 mm apart), each turned by its rotation
// (world to camera, the world being the scene's rectified left camera), with the scene's focal
// length and the principal point at the centre of kWidth x kHeight frames, and a lens
// distortion of the left camera.
struct Rig {
  rectify::ColourFrame left;
  rectify::ColourFrame right;
  rectify::StereoCalibration calibration;  // M1 = M2 = the camera, D1, D2 = 0, R, T; the size
  cv::Matx33d camera;                      // of the raw frames
  cv::Matx33d leftRotation;
  cv::Matx33d rightRotation;
};
Rig rigOf(const cv::Matx33d& leftRotation, const cv::Matx33d& rightRotation,
          const std::vector<double>& leftDistortion = {0, 0, 0, 0});

// The pair the engine reads, for its rectification check.
PairPtr pairOf(const rectify::ColourFrame& left, const rectify::ColourFrame& right);

// The engine's rectification check over 0..maxDisparity: the rows the pair is off by (0:
// rectified); nullopt when no grid pixel was well-textured.
std::optional<int32_t> rowsOffByTheEngine(const rectify::ColourFrame& left, const rectify::ColourFrame& right,
                                           int32_t maxDisparity);

}  // namespace stereoprobe::testing
