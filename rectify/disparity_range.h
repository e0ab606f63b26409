#pragma once

#include <opencv2/core.hpp>

#include <vector>

#include "rectify/rectify.h"

namespace stereoprobe::rectify {

// The disparities the scene spans, read on matches robustly. A match on a repeated texture can
// agree with the epipolar geometry a period away from its true disparity; it lands alone, far
// from what its neighbours say. A match counts when at least two others within 1/20 of the
// frame's longer side share its disparity, up to 1 pixel plus a quarter of their distance (a
// slanted surface changes its disparity along the frame); a thin near object keeps its own,
// its matches sharing theirs.
std::vector<bool> sharedDisparities(const std::vector<MatchedPoints>& matches, cv::Size size);

struct DisparityRange {
  double least = 0;    // pixels: xLeft - xRight
  double largest = 0;
};

// The least and largest disparity of the matches that count; of all of them when none does (a
// handful of matches). At least one match.
DisparityRange disparityRangeOf(const std::vector<MatchedPoints>& matches, cv::Size size);

}  // namespace stereoprobe::rectify
