// The pictures of map_files.h that are drawn rather than stored: the colour map, the error
// picture and the causes' picture.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "io/map_files.h"

namespace stereoprobe::io {

namespace {

// Turbo (Google, 2019) in its published polynomial approximation: the same run from dark blue
// through green and yellow to dark red, without a 256-entry table to carry.
QRgb turbo(double t) {
  t = std::clamp(t, 0.0, 1.0);
  const double t2 = t * t;
  const double t3 = t2 * t;
  const double t4 = t3 * t;
  const double t5 = t4 * t;
  const double r = 0.13572138 + 4.61539260 * t - 42.66032258 * t2 + 132.13108234 * t3 -
                   152.94239396 * t4 + 59.28637943 * t5;
  const double g = 0.09140261 + 2.19418839 * t + 4.84296658 * t2 - 14.18503333 * t3 +
                   4.27729857 * t4 + 2.82956604 * t5;
  const double b = 0.10667330 + 12.64194608 * t - 60.58204836 * t2 + 110.36276771 * t3 -
                   89.90310912 * t4 + 27.34824973 * t5;
  auto level = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
  return qRgb(level(r), level(g), level(b));
}

// The development kit's log colours: the upper bound of each class of the normalised error
// min(e / 3, 20 e / |gt|) (1 is the D1 outlier bound), and its colour.
struct ErrorClass {
  double upperBound;
  QRgb colour;
};
constexpr std::array<ErrorClass, 10> kErrorClasses = {{
    {0.1875 / 3, qRgb(49, 54, 149)},
    {0.375 / 3, qRgb(69, 117, 180)},
    {0.75 / 3, qRgb(116, 173, 209)},
    {1.5 / 3, qRgb(171, 217, 233)},
    {3.0 / 3, qRgb(224, 243, 248)},
    {6.0 / 3, qRgb(254, 224, 144)},
    {12.0 / 3, qRgb(253, 174, 97)},
    {24.0 / 3, qRgb(244, 109, 67)},
    {48.0 / 3, qRgb(215, 48, 39)},
    {std::numeric_limits<double>::infinity(), qRgb(165, 0, 38)},
}};
constexpr QRgb kBlack = qRgb(0, 0, 0);

QRgb errorColour(float estimate, float truth) {
  if (!std::isfinite(truth)) return kBlack;
  if (!std::isfinite(estimate)) return kErrorClasses.back().colour;
  const double error = std::abs(double(estimate) - double(truth));
  // At gt = 0 the relative part is unbounded and the absolute one decides alone.
  const double magnitude = std::abs(double(truth));
  const double normalised = magnitude == 0 ? error / 3 : std::min(error / 3, 20 * error / magnitude);
  for (const ErrorClass& c : kErrorClasses) {
    if (normalised < c.upperBound) return c.colour;
  }
  return kErrorClasses.back().colour;
}

void requireSize(std::span<const float> map, int32_t width, int32_t height) {
  if (width < 0 || height < 0 || map.size() != size_t(width) * size_t(height)) {
    throw std::invalid_argument("a map of width x height values was expected");
  }
}

// QImage row 0 is the top row; map row 0 the bottom one.
template <typename Colour>
QImage drawMap(int32_t width, int32_t height, Colour colourAt) {
  QImage picture(width, height, QImage::Format_RGB32);
  for (int32_t y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(height - 1 - y));
    for (int32_t x = 0; x < width; ++x) line[x] = colourAt(size_t(y) * size_t(width) + size_t(x));
  }
  return picture;
}

}  // namespace

QImage disparityColourImage(std::span<const float> map, int32_t width, int32_t height,
                            int32_t minDisparity, int32_t maxDisparity) {
  requireSize(map, width, height);
  // In double: a depth range may span nearly all of int32 (saturated far points).
  const double span = std::max(1.0, static_cast<double>(maxDisparity) - static_cast<double>(minDisparity));
  return drawMap(width, height, [&](size_t k) {
    return std::isfinite(map[k]) ? turbo((double(map[k]) - minDisparity) / span) : kBlack;
  });
}

QImage errorImage(std::span<const float> map, const engine::GroundTruth& truth) {
  requireSize(map, truth.width, truth.height);
  requireSize(truth.disparity, truth.width, truth.height);
  return drawMap(truth.width, truth.height,
                 [&](size_t k) { return errorColour(map[k], truth.disparity[k]); });
}

QImage causeImage(std::span<const engine::Cause> causes, const engine::FrameSums& left) {
  if (left.width < 0 || left.height < 0 || left.sum.size() != size_t(left.width) * size_t(left.height) ||
      causes.size() != left.sum.size()) {
    throw std::invalid_argument("the causes and the frame differ in size");
  }
  return drawMap(left.width, left.height, [&](size_t k) {
    const engine::Rgb8 c = engine::causeColour(causes[k], left.sum[k]);
    return qRgb(c.red, c.green, c.blue);
  });
}

}  // namespace stereoprobe::io
