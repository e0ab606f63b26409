#include "rectify/cv_frames.h"

#include <algorithm>

namespace stereoprobe::rectify {

cv::Mat matOf(const ColourFrame& frame) {
  // OpenCV takes a non-const pointer for a header over foreign data; the callers only read.
  return cv::Mat(frame.height, frame.width, CV_8UC3, const_cast<uint8_t*>(frame.rgb.data()));
}

ColourFrame frameOf(const cv::Mat& rgb) {
  CV_Assert(rgb.type() == CV_8UC3);
  ColourFrame frame{rgb.cols, rgb.rows, std::vector<uint8_t>(size_t(3) * size_t(rgb.cols) * size_t(rgb.rows))};
  const size_t lineBytes = size_t(3) * size_t(rgb.cols);
  for (int32_t row = 0; row < rgb.rows; ++row) {
    std::copy_n(rgb.ptr<uint8_t>(row), lineBytes, frame.rgb.data() + size_t(row) * lineBytes);
  }
  return frame;
}

}  // namespace stereoprobe::rectify
