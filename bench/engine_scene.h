#pragma once

// The engine benchmarks' scene: a generated 1282 x 1110 random-dot pair, 160 disparities,
// radius 4, and its true disparities; and the same frames as OpenCV takes them. Shared by the
// benchmark and by the child process that measures a fresh process's first map.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/stereo_pair.h"
#include "tools/samples/random_dot.h"

#ifdef STEREOPROBE_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace stereoprobe::bench {

constexpr int32_t kWidth = 1282;
constexpr int32_t kHeight = 1110;
constexpr int32_t kDisparities = 160;  // 0..159; OpenCV wants a multiple of 16
constexpr int32_t kRadius = 4;         // 9 x 9, StereoBM's block
// Larger shifts than the generator's defaults, so that the 160 disparities are searched for
// something: the background lies at d = 24, the square in front of it at d = 71.
constexpr samples::RandomDotLayout kLayout{.width = kWidth, .height = kHeight, .seed = 11,
                                           .backgroundShiftX = -24, .backgroundShiftY = 0,
                                           .squareShiftX = -71, .squareSize = 480};

struct Scene {
  samples::StereoImages images = samples::randomDotPair(kLayout);
  PairPtr pair = allocateZeroedPair();
  std::vector<float> truth;  // per pixel, bottom row first; NaN where unknown

  Scene() {
    initialisePair(*pair);
    pair->FrameWidth = kWidth;
    pair->FrameHeight = kHeight;
    for (int32_t x = 0; x < kWidth; ++x) {
      for (int32_t y = 0; y < kHeight; ++y) {
        const samples::Rgb l = images.left.at(x, y);
        const samples::Rgb r = images.right.at(x, y);
        pair->LeftPixels[x][y] = {l.blue, l.green, l.red};
        pair->RightPixels[x][y] = {r.blue, r.green, r.red};
      }
    }
    truth = knownDisparities();
  }

  // The square's pixels move by its shift; a background pixel by the background's, unless its
  // match lies outside the right frame or behind the square there (occluded: unknown).
  static std::vector<float> knownDisparities() {
    const int32_t size = kLayout.squareSize;
    const int32_t left = (kWidth - size) / 2, bottom = (kHeight - size) / 2;
    const int32_t rightLeft = left + kLayout.squareShiftX;
    std::vector<float> truth(size_t(kWidth) * kHeight, NAN);
    for (int32_t y = 0; y < kHeight; ++y) {
      const bool rowOfSquare = y >= bottom && y < bottom + size;
      for (int32_t x = 0; x < kWidth; ++x) {
        float& d = truth[size_t(y) * kWidth + x];
        if (rowOfSquare && x >= left && x < left + size) {
          d = float(-kLayout.squareShiftX);
          continue;
        }
        const int32_t match = x + kLayout.backgroundShiftX;
        const bool hidden = rowOfSquare && match >= rightLeft && match < rightLeft + size;
        if (match >= 0 && !hidden) d = float(-kLayout.backgroundShiftX);
      }
    }
    return truth;
  }
};

inline const Scene& scene() {
  static const Scene instance;
  return instance;
}

#ifdef STEREOPROBE_BENCH_OPENCV

// OpenCV's rows run top first; our maps bottom first.
inline cv::Mat matOf(const samples::Image& image) {
  cv::Mat mat(image.height(), image.width(), CV_8UC3);
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const samples::Rgb p = image.at(x, image.height() - 1 - y);
      mat.at<cv::Vec3b>(y, x) = {p.blue, p.green, p.red};
    }
  }
  return mat;
}

// Grey as ITU-R BT.601 weighs it (OpenCV's own BGR2GRAY weights), rounded.
inline cv::Mat greyOf(const samples::Image& image) {
  cv::Mat mat(image.height(), image.width(), CV_8UC1);
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      const samples::Rgb p = image.at(x, image.height() - 1 - y);
      mat.at<uint8_t>(y, x) = uint8_t((299 * p.red + 587 * p.green + 114 * p.blue + 500) / 1000);
    }
  }
  return mat;
}

#endif  // STEREOPROBE_BENCH_OPENCV

}  // namespace stereoprobe::bench
