#include "rectify/matches.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <limits>
#include <utility>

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

struct Nearest {
  float distance = std::numeric_limits<float>::infinity();
  int index = -1;
};

Refusal tooFew(size_t count) {
  return {Status::Refused, "too few matches (" + std::to_string(count) + "): do the frames overlap?"};
}

}  // namespace

// One pass over the L2 distances serves both directions: each left descriptor's two nearest right
// ones and each right descriptor's nearest left one (a brute-force matcher asked both ways works
// every distance out twice).
std::vector<std::pair<int, int>> mutualMatches(const cv::Mat& left, const cv::Mat& right) {
  std::vector<std::pair<int, int>> pairs;
  if (left.rows < 1 || right.rows < 2) return pairs;  // the ratio test needs two right neighbours
  std::vector<Nearest> best(size_t(left.rows));
  std::vector<Nearest> second(size_t(left.rows));
  std::vector<Nearest> back(size_t(right.rows));
  constexpr int kBlockRows = 256;  // a block's distances: 256 x the right count of floats
  cv::Mat distances;
  for (int first = 0; first < left.rows; first += kBlockRows) {
    const int end = std::min(left.rows, first + kBlockRows);
    cv::batchDistance(left.rowRange(first, end), right, distances, CV_32F, cv::noArray(), cv::NORM_L2);
    for (int i = first; i < end; ++i) {
      const float* row = distances.ptr<float>(i - first);
      for (int j = 0; j < right.rows; ++j) {
        const float d = row[j];
        if (d < best[size_t(i)].distance) {
          second[size_t(i)] = best[size_t(i)];
          best[size_t(i)] = {d, j};
        } else if (d < second[size_t(i)].distance) {
          second[size_t(i)] = {d, j};
        }
        if (d < back[size_t(j)].distance) back[size_t(j)] = {d, i};
      }
    }
  }
  for (int i = 0; i < left.rows; ++i) {
    const Nearest& nearest = best[size_t(i)];
    if (!(nearest.distance < kRatio * second[size_t(i)].distance)) continue;
    if (back[size_t(nearest.index)].index != i) continue;
    pairs.emplace_back(i, nearest.index);
  }
  return pairs;
}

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
