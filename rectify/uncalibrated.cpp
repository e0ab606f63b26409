// The uncalibrated way: two photos, the rows found from the pictures alone.
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "rectify/cv_frames.h"
#include "rectify/figures.h"
#include "rectify/homographies.h"
#include "rectify/large_mats.h"
#include "rectify/matches.h"
#include "rectify/rectify.h"

namespace stereoprobe::rectify {

namespace {

// OpenCV's random numbers are per thread; each run starts them from here.
constexpr uint64_t kSeed = 0x5eed;

Refusal refusal(std::string reason) { return {Status::Refused, std::move(reason)}; }

// Where the other camera's centre shows in a frame: inside it, the camera moved toward the scene
// rather than sideways, and no pair of homographies can bring the rows together.
std::optional<Refusal> epipoleProblem(const cv::Matx33d& fundamental, cv::Size size) {
  const cv::SVD svd(cv::Mat(fundamental), cv::SVD::FULL_UV);
  const cv::Vec3d epipoles[] = {cv::Vec3d(svd.vt.row(2)), cv::Vec3d(svd.u.col(2))};  // F e = 0, F^T e' = 0
  const char* frames[] = {"left", "right"};
  for (int k = 0; k < 2; ++k) {
    const cv::Vec3d& e = epipoles[k];
    if (std::abs(e[2]) <= 1e-12 * cv::norm(e)) continue;  // at infinity: along the rows, as it should be
    const double x = e[0] / e[2];
    const double y = e[1] / e[2];
    if (x >= -0.5 && x <= size.width - 0.5 && y >= -0.5 && y <= size.height - 0.5) {
      return refusal("the epipole lies inside the " + std::string(frames[k]) + " frame (at x " +
                     std::to_string(int(std::lround(x))) + ", y " + std::to_string(int(std::lround(y))) +
                     "): the camera moved toward the scene, not sideways; rows cannot be aligned by "
                     "homographies, the pair needs another rectification (or photos taken a step sideways)");
    }
  }
  return std::nullopt;
}

std::vector<cv::Point2f> inliersOf(const std::vector<cv::Point2f>& points, const std::vector<bool>& inlier) {
  std::vector<cv::Point2f> kept;
  for (size_t k = 0; k < points.size(); ++k) {
    if (inlier[k]) kept.push_back(points[k]);
  }
  return kept;
}

// Hartley's homographies from OpenCV, then the shear, the orientation and the framing.
std::variant<HomographyPair, Refusal> homographiesFor(const cv::Matx33d& fundamental,
                                                      const std::vector<cv::Point2f>& left,
                                                      const std::vector<cv::Point2f>& right, cv::Size size) {
  cv::Mat h1;
  cv::Mat h2;
  if (!cv::stereoRectifyUncalibrated(left, right, cv::Mat(fundamental), size, h1, h2)) {
    return refusal("the rectifying homographies cannot be found from these matches");
  }
  const HomographyPair sheared{rectify::sheared(cv::Matx33d(h1), size), rectify::sheared(cv::Matx33d(h2), size)};
  auto turned = oriented(sheared, size);
  if (const auto* refused = std::get_if<Refusal>(&turned)) return *refused;
  return framed(std::get<HomographyPair>(turned), size, left, right);
}

// The 90th percentile of the inliers' |dy| through the homographies, pixels of the result.
double rowDisagreement(const HomographyPair& h, const std::vector<cv::Point2f>& left,
                       const std::vector<cv::Point2f>& right) {
  std::vector<double> dy;
  for (const MatchedPoints& m : matchedThrough(h, left, right)) dy.push_back(std::abs(m.leftY - m.rightY));
  const auto at = dy.begin() + long(dy.size() * 9 / 10);
  std::nth_element(dy.begin(), at, dy.end());
  return *at;
}

// OpenCV builds the left homography from [e']x F + e' v^T and adds the two terms at whatever
// scale F comes in: for some pairs (a turn and a shift of a few pixels) one term drowns the other
// and the rows come out tens of pixels apart. F, made of norm 1, is given at each of these
// scales, and the homographies whose inliers' rows agree best are kept.
constexpr double kFundamentalScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
// Beyond this the pair is refused rather than handed on: two pixels at the 90th percentile of
// the inliers' |dy| is more than lens distortion leaves on photos, and less than a failed
// estimate does.
constexpr double kMostRowDisagreement = 2.0;

std::variant<HomographyPair, Refusal> bestHomographies(const cv::Matx33d& fundamental,
                                                       const std::vector<cv::Point2f>& left,
                                                       const std::vector<cv::Point2f>& right, cv::Size size) {
  std::optional<HomographyPair> best;
  std::optional<Refusal> refused;
  double bestDisagreement = std::numeric_limits<double>::infinity();
  const cv::Matx33d unit = fundamental * (1 / cv::norm(fundamental));
  for (const double scale : kFundamentalScales) {
    auto made = homographiesFor(unit * scale, left, right, size);
    if (const auto* refusal = std::get_if<Refusal>(&made)) {
      if (!refused) refused = *refusal;
      continue;
    }
    const double disagreement = rowDisagreement(std::get<HomographyPair>(made), left, right);
    if (disagreement < bestDisagreement) {
      bestDisagreement = disagreement;
      best = std::get<HomographyPair>(made);
    }
  }
  if (!best) return *refused;
  if (!(bestDisagreement <= kMostRowDisagreement)) {
    char figure[32];
    std::snprintf(figure, sizeof figure, "%.1f", bestDisagreement);
    return refusal(std::string("the rows cannot be brought together: after rectification 10 % of the matches "
                               "are still more than ") + figure + " pixels apart");
  }
  return *best;
}

cv::Mat warped(const cv::Mat& rgb, const cv::Matx33d& h) {
  cv::Mat out;
  cv::warpPerspective(rgb, out, cv::Mat(h), rgb.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
  return out;
}

}  // namespace

Outcome rectifyUncalibrated(const ColourFrame& left, const ColourFrame& right, const std::atomic<bool>* stop) {
  if (std::optional<Refusal> problem = sizeProblem(left, right)) return *problem;
  const KeptMatMemory keptMemory;
  cv::setRNGSeed(int(kSeed));
  const cv::Mat leftRgb = matOf(left);
  const cv::Mat rightRgb = matOf(right);
  const cv::Size size = leftRgb.size();
  auto found = findCorrespondences(leftRgb, rightRgb, kPhotoKeypoints, stop);
  if (const auto* refused = std::get_if<Refusal>(&found)) return *refused;
  const Correspondences& c = std::get<Correspondences>(found);
  if (std::optional<Refusal> problem = epipoleProblem(c.fundamental, size)) return *problem;
  const std::vector<cv::Point2f> leftInliers = inliersOf(c.left, c.inlier);
  const std::vector<cv::Point2f> rightInliers = inliersOf(c.right, c.inlier);
  auto made = bestHomographies(c.fundamental, leftInliers, rightInliers, size);
  if (const auto* refused = std::get_if<Refusal>(&made)) return *refused;
  const HomographyPair& h = std::get<HomographyPair>(made);
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  const cv::Mat leftOut = warped(leftRgb, h.left);
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  const cv::Mat rightOut = warped(rightRgb, h.right);
  return rectifiedOf(leftOut, rightOut, matchedThrough(h, leftInliers, rightInliers), int32_t(c.left.size()), h, size);
}

}  // namespace stereoprobe::rectify
