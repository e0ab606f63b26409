#pragma once

#include <opencv2/core.hpp>

#include "rectify/colour_frame.h"

// Frames in and out of OpenCV, inside this layer only.
namespace stereoprobe::rectify {

// The frame's own pixels as a 3-channel Mat (red, green, blue), without a copy: the Mat must not
// outlive the frame, and nothing may write through it.
cv::Mat matOf(const ColourFrame& frame);

// A copy of a red-green-blue Mat of 8 bits a channel.
ColourFrame frameOf(const cv::Mat& rgb);

}  // namespace stereoprobe::rectify
