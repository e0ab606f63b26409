#pragma once

#include <opencv2/core.hpp>

#include <vector>

#include "rectify/homographies.h"
#include "rectify/rectify.h"

namespace stereoprobe::rectify {

// The largest disparity plus 10 %, from 0: ndisp = ceil(1.1 x max(largest, 0)) + 1, so that
// 0..ndisp - 1 reaches a tenth beyond it.
int32_t ndispFor(double largestDisparity);

// The |dy| figures of matched points (at least one pair) in rectified frames of `size`, and
// their disparity range (disparity_range.h); matches, inliers and shapes are left at 0.
Report figuresOf(const std::vector<MatchedPoints>& inliers, cv::Size size);

// What both ways hand back: the rectified frames (8-bit red, green, blue Mats of one size), the
// inliers in them, the report with `matches` and the shapes of `homographies`, and a calibration
// of the frames' size with ndisp, dyavg and dymax (to 0.001 pixel), without a camera.
Rectified rectifiedOf(const cv::Mat& left, const cv::Mat& right, std::vector<MatchedPoints> inliers,
                      int32_t matches, const HomographyPair& homographies, cv::Size originalSize);

// The frames must be of one size and not empty.
std::optional<Refusal> sizeProblem(const ColourFrame& left, const ColourFrame& right);

}  // namespace stereoprobe::rectify
