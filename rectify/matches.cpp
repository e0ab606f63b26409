#include "rectify/matches.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace stereoprobe::rectify {

namespace {

constexpr float kRatio = 0.75f;              // Lowe's ratio test
constexpr double kEpipolarPixels = 1.0;      // MAGSAC++'s threshold
constexpr double kConfidence = 0.999;
// SIFT doubles the frame it is given before its first octave; on a frame halved first it works
// at the frame's own resolution, and a 1282 x 1110 pair is matched within the time a user waits
// (the halving costs a few hundredths of a pixel of the keypoints' accuracy, measured on
// generated scenes).
constexpr int kSiftLongerSide = 1024;

struct Features {
  std::vector<cv::KeyPoint> keypoints;  // in the frame's own pixels
  cv::Mat descriptors;                  // one row of 128 floats per keypoint
};

Features featuresOf(const cv::Mat& rgb, int32_t keypoints) {
  cv::Mat grey;
  cv::cvtColor(rgb, grey, cv::COLOR_RGB2GRAY);
  cv::Size size = grey.size();
  while (std::max(size.width, size.height) > kSiftLongerSide) size = {(size.width + 1) / 2, (size.height + 1) / 2};
  if (size != grey.size()) cv::resize(grey, grey, size, 0, 0, cv::INTER_AREA);
  Features features;
  cv::SIFT::create(keypoints)->detectAndCompute(grey, cv::noArray(), features.keypoints, features.descriptors);
  // Pixel centres sit at whole numbers in both: a reduced pixel k spans the frame's pixels
  // k * scale - 0.5 to (k + 1) * scale - 0.5.
  const double scaleX = double(rgb.cols) / size.width;
  const double scaleY = double(rgb.rows) / size.height;
  for (cv::KeyPoint& keypoint : features.keypoints) {
    keypoint.pt.x = float((keypoint.pt.x + 0.5) * scaleX - 0.5);
    keypoint.pt.y = float((keypoint.pt.y + 0.5) * scaleY - 0.5);
  }
  return features;
}

// Pairs (left index, right index) that pass the ratio test and the cross check, in the order of
// the left keypoints.
std::vector<std::pair<int, int>> mutualMatches(const cv::Mat& left, const cv::Mat& right) {
  std::vector<std::pair<int, int>> pairs;
  if (left.rows < 1 || right.rows < 2) return pairs;  // the ratio test needs two right neighbours
  const cv::BFMatcher matcher(cv::NORM_L2);
  std::vector<std::vector<cv::DMatch>> forward;
  std::vector<std::vector<cv::DMatch>> backward;
  matcher.knnMatch(left, right, forward, 2);
  matcher.knnMatch(right, left, backward, 1);
  for (const std::vector<cv::DMatch>& nearest : forward) {
    if (nearest.size() < 2 || !(nearest[0].distance < kRatio * nearest[1].distance)) continue;
    const std::vector<cv::DMatch>& back = backward[size_t(nearest[0].trainIdx)];
    if (back.empty() || back[0].trainIdx != nearest[0].queryIdx) continue;
    pairs.emplace_back(nearest[0].queryIdx, nearest[0].trainIdx);
  }
  return pairs;
}

Refusal tooFew(size_t count) {
  return {Status::Refused, "too few matches (" + std::to_string(count) + "): do the frames overlap?"};
}

}  // namespace

std::variant<Correspondences, Refusal> findCorrespondences(const cv::Mat& leftRgb, const cv::Mat& rightRgb,
                                                           int32_t keypoints, const std::atomic<bool>* stop) {
  const Features left = featuresOf(leftRgb, keypoints);
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  const Features right = featuresOf(rightRgb, keypoints);
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  Correspondences found;
  for (const auto& [l, r] : mutualMatches(left.descriptors, right.descriptors)) {
    found.left.push_back(left.keypoints[size_t(l)].pt);
    found.right.push_back(right.keypoints[size_t(r)].pt);
  }
  if (stopAsked(stop)) return Refusal{Status::Cancelled, ""};
  if (found.left.size() < size_t(kMinInliers)) return tooFew(found.left.size());
  std::vector<uchar> mask;
  const cv::Mat fundamental =
      cv::findFundamentalMat(found.left, found.right, cv::USAC_MAGSAC, kEpipolarPixels, kConfidence, mask);
  found.inlierCount = fundamental.rows == 3 && fundamental.cols == 3 ? cv::countNonZero(mask) : 0;
  if (found.inlierCount < kMinInliers) return tooFew(size_t(found.inlierCount));
  found.fundamental = cv::Matx33d(fundamental);
  found.inlier.assign(mask.begin(), mask.end());
  return found;
}

}  // namespace stereoprobe::rectify
