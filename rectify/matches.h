#pragma once

#include <opencv2/core.hpp>

#include <atomic>
#include <utility>
#include <variant>
#include <vector>

#include "rectify/rectify.h"

namespace stereoprobe::rectify {

// Matched SIFT keypoints of two frames and the fundamental matrix the inliers among them support.
struct Correspondences {
  std::vector<cv::Point2f> left;   // every match: its left keypoint, in the frame's own pixels
  std::vector<cv::Point2f> right;  // and its right one
  std::vector<bool> inlier;        // per match: within 1 pixel of its epipolar lines
  int32_t inlierCount = 0;         // at least kMinInliers
  cv::Matx33d fundamental;         // right^T F left = 0 for homogeneous points
};

// The strongest keypoints kept per frame. Matching them all against all costs their product:
// at 1282 x 1110, 4000 a frame take 0.5 s of CPU to match, 1500 a tenth of that.
inline constexpr int32_t kPhotoKeypoints = 4000;   // two photos: F and the range rest on them
inline constexpr int32_t kResultKeypoints = 1500;  // the figures of a calibrated result, in its 0.3 s

// Both frames as SIFT sees them (grey, halved until the longer side is at most 1024 pixels, the
// `keypoints` strongest; they come back in the frames' own pixels), each left descriptor's two
// nearest right ones kept when the nearer is closer than 0.75 of the other and is itself nearest
// to it among the left ones, then MAGSAC++ at 1 pixel and 0.999 confidence. Fewer than
// kMinInliers inliers are refused: "too few matches (N): do the frames overlap?". `stop` is read
// between the stages.
std::variant<Correspondences, Refusal> findCorrespondences(const cv::Mat& leftRgb, const cv::Mat& rightRgb,
                                                           int32_t keypoints, const std::atomic<bool>* stop);

// Pairs (left row, right row) of two sets of descriptors (a row of CV_32F each) whose left one's
// nearest right one, by L2 distance, is closer than 0.75 of its second nearest and has the left
// one as its own nearest: Lowe's ratio test and the cross check, in the order of the left rows.
// Ties go to the lower row, as a brute-force matcher's scan gives them.
std::vector<std::pair<int, int>> mutualMatches(const cv::Mat& left, const cv::Mat& right);

// True when the flag asks to stop; a null flag never does.
inline bool stopAsked(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

}  // namespace stereoprobe::rectify
