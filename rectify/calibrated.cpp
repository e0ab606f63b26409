// The calibrated way: a rig's frames and OpenCV's stereo calibration of it.
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <optional>

#include "rectify/cv_frames.h"
#include "rectify/figures.h"
#include "rectify/homographies.h"
#include "rectify/large_mats.h"
#include "rectify/matches.h"
#include "rectify/rectify.h"

namespace stereoprobe::rectify {

namespace {

constexpr uint64_t kSeed = 0x5eed;  // as the uncalibrated way's: the figures' matches repeat too

Refusal refusal(std::string reason) { return {Status::Refused, std::move(reason)}; }

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// A width or height the calibration leaves out takes the frames' own value, so only a size that is
// given can conflict with them.
std::optional<Refusal> calibrationProblem(const StereoCalibration& c, cv::Size size, double alpha) {
  if (c.width.value_or(size.width) != size.width || c.height.value_or(size.height) != size.height) {
    return refusal("the calibration is for frames of " +
                   sizeText(c.width.value_or(size.width), c.height.value_or(size.height)) + ", the frames are " +
                   sizeText(size.width, size.height));
  }
  // Written as a negated range so that NaN, for which both comparisons are false, is refused too.
  if (!(alpha >= 0 && alpha <= 1)) return refusal("alpha must lie in 0..1");
  return std::nullopt;
}

// The rectified projections put the right camera at (P2[0][3] / -f, P2[1][3] / -f): along the
// rows, to the right, for a left-right pair.
std::optional<Refusal> rigProblem(const cv::Matx34d& rightProjection) {
  // These entries are the focal length times the right camera's shift, with the sign turned: at f
  // = 1000, a camera 0.1 to the right gives across = -100 and passes, one 0.1 to the left gives
  // +100 and is refused below.
  const double across = rightProjection(0, 3);
  const double down = rightProjection(1, 3);
  if (std::abs(down) > std::abs(across)) {
    return refusal("the calibration's cameras are one above the other (T runs along y): the rows "
                   "would be the frames' columns");
  }
  if (across > 0) {
    return refusal("in the calibration the second camera is to the left of the first (T's x is "
                   "positive): give the frames the other way round");
  }
  return std::nullopt;
}

// The output keeps the input's size, and pixels whose source falls outside the frame come out
// black. CV_16SC2 stores whole source positions in map1 and the interpolation fractions in map2,
// so remap needs both.
cv::Mat remapped(const cv::Mat& rgb, const cv::Mat& camera, const cv::Mat& distortion, const cv::Mat& rotation,
                 const cv::Mat& projection) {
  cv::Mat map1;
  cv::Mat map2;
  cv::initUndistortRectifyMap(camera, distortion, rotation, projection, rgb.size(), CV_16SC2, map1, map2);
  cv::Mat out;
  cv::remap(rgb, out, map1, map2, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return out;
}

// The homography the remap applies, the lens distortion left out: P[:, 0..2] R K^-1.
cv::Matx33d rectifyingHomography(const cv::Matx34d& projection, const cv::Matx33d& rotation,
                                 const cv::Matx33d& camera) {
  // The fourth column, the camera's shift, is left out: a pure rotation moves a pixel the same way
  // whatever its depth, which is why one homography can describe it.
  const cv::Matx33d newCamera = projection.get_minor<3, 3>(0, 0);
  return newCamera * rotation * camera.inv();
}

}  // namespace

Outcome rectifyCalibrated(const ColourFrame& left, const ColourFrame& right, const StereoCalibration& calibration,
                          double alpha, const std::atomic<bool>* stop) {
  if (std::optional<Refusal> problem = sizeProblem(left, right)) return *problem;
  const cv::Size size(left.width, left.height);
  if (std::optional<Refusal> problem = calibrationProblem(calibration, size, alpha)) return *problem;
  // Declared ahead of the Mats, so it is destroyed after them: their buffers are released while it
  // still lives and can serve later ones of the same length.
  const KeptMatMemory keptMemory;
  // OpenCV's default generator belongs to the calling thread, so the seed is set in every call, on
  // whichever thread runs it.
  cv::setRNGSeed(int(kSeed));
  const cv::Matx33d m1(calibration.leftMatrix.data());
  const cv::Matx33d m2(calibration.rightMatrix.data());
  const cv::Mat d1(calibration.leftDistortion, true);
  const cv::Mat d2(calibration.rightDistortion, true);
  const cv::Matx33d r(calibration.rotation.data());
  const cv::Vec3d t(calibration.translation.data());
  cv::Mat r1, r2, p1, p2, q;
  // The new image size equals the old one, so both outputs match the input frames. q is a required
  // output that nothing here reads.
  cv::stereoRectify(cv::Mat(m1), d1, cv::Mat(m2), d2, size, cv::Mat(r), cv::Mat(t), r1, r2, p1, p2, q,
                    cv::CALIB_ZERO_DISPARITY, alpha, size);
  // Checked as soon as p2 is known, before the costlier remaps and matching.
  if (std::optional<Refusal> problem = rigProblem(cv::Matx34d(p2))) return *problem;
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  const cv::Mat leftOut = remapped(matOf(left), cv::Mat(m1), d1, r1, p1);
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  const cv::Mat rightOut = remapped(matOf(right), cv::Mat(m2), d2, r2, p2);
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  // The inliers are judged against epipolar lines fitted to these matches, not against the rows,
  // so a vertical offset left by the calibration still shows in the |dy| figures.
  auto found = findCorrespondences(leftOut, rightOut, kResultKeypoints, stop);
  if (const auto* refused = std::get_if<Refusal>(&found)) return *refused;
  const Correspondences& c = std::get<Correspondences>(found);
  std::vector<MatchedPoints> inliers;
  // left, right and inlier run in parallel, one entry per match. Outliers are dropped here, yet
  // the report's match count below is that of all matches.
  for (size_t k = 0; k < c.left.size(); ++k) {
    if (c.inlier[k]) inliers.push_back({c.left[k].x, c.left[k].y, c.right[k].x, c.right[k].y});
  }
  const cv::Matx34d leftProjection(p1);
  const cv::Matx34d rightProjection(p2);
  const HomographyPair h{rectifyingHomography(leftProjection, cv::Matx33d(r1), m1),
                         rectifyingHomography(rightProjection, cv::Matx33d(r2), m2)};
  Rectified result = rectifiedOf(leftOut, rightOut, std::move(inliers), int32_t(c.left.size()), h, size);
  // Filled in afterwards because rectifiedOf hands back a calibration without a camera. The
  // baseline is the length of t, hence positive although t's x is negative for an accepted rig:
  // (-0.12, 0, 0) gives 0.12.
  result.calibration.camera = engine::Camera{.focal = leftProjection(0, 0),
                                             .cx = leftProjection(0, 2),
                                             .cy = leftProjection(1, 2),
                                             .baseline = cv::norm(t),
                                             .doffs = rightProjection(0, 2) - leftProjection(0, 2)};
  return result;
}

}  // namespace stereoprobe::rectify
