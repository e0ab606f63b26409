#pragma once

#include <opencv2/core.hpp>

#include <variant>
#include <vector>

#include "rectify/rectify.h"

// The rectifying homographies of the uncalibrated way made well-behaved, and the figures that
// say how much a homography bends a frame. Plain geometry on top of OpenCV's estimate.
namespace stereoprobe::rectify {

struct HomographyPair {
  cv::Matx33d left;
  cv::Matx33d right;
};

// h (x, y, 1) made inhomogeneous.
cv::Point2d applied(const cv::Matx33d& h, const cv::Point2d& point);

Homography arrayOf(const cv::Matx33d& h);

// The shape figures of h over a frame of `size`, on the lines that join the midpoints of
// opposite sides (of the pixel centres' rectangle).
Shape shapeOf(const cv::Matx33d& h, cv::Size size);

// S h with the shear S = [k1 k2 0; 0 1 0; 0 0 1] of Loop and Zhang ("Computing rectifying
// homographies for stereo vision", 1999, section 5): the lines joining opposite midpoints of the
// warped frame become perpendicular, in the original frame's ratio. S moves points along the
// rows only, so rows that agree keep agreeing. k1 > 0: the shear itself mirrors nothing.
cv::Matx33d sheared(const cv::Matx33d& h, cv::Size size);

// Both homographies turned, where they need it, so that neither frame is mirrored: at the frame's
// centre, x grows to the right and y downwards in both. A flip of the rows is made in both frames
// (rows must stay shared), a flip of the columns in each frame on its own. Epipolar lines that
// run up and down (one camera above the other) would turn the frames by a quarter: refused.
std::variant<HomographyPair, Refusal> oriented(const HomographyPair& pair, cv::Size size);

// The right frame moved along the rows so that the least disparity of the inliers (their points
// in the original frames; the range of disparity_range.h, after `pair`) is 0, then one common
// scale and shift that fits both warped frames, centred, within `size`. Refused when part of a
// frame would go to infinity (it straddles the homography's vanishing line).
std::variant<HomographyPair, Refusal> framed(const HomographyPair& pair, cv::Size size,
                                             const std::vector<cv::Point2f>& leftInliers,
                                             const std::vector<cv::Point2f>& rightInliers);

// The inliers (their points in the original frames) where the homographies put them.
std::vector<MatchedPoints> matchedThrough(const HomographyPair& h, const std::vector<cv::Point2f>& leftInliers,
                                          const std::vector<cv::Point2f>& rightInliers);

}  // namespace stereoprobe::rectify
