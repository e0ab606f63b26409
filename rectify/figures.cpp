/*
 * Measures how well rectified matches line up and packs the figures with the frames and a
 * calibration. The inliers are reduced to statistics of their vertical error and a disparity
 * range, then counts and shapes are added, and the calibration is derived from the finished
 * report. The size check stands apart and reports a problem as a value, not an exception.
 */
#include "rectify/figures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "rectify/cv_frames.h"
#include "rectify/disparity_range.h"

namespace stereoprobe::rectify {

namespace {

constexpr double kRangeMargin = 1.1;  // ndisp reaches a tenth beyond the largest disparity

// dyavg and dymax are written to calib.txt: thousandths of a pixel say all the figures can.
double thousandths(double value) { return std::round(value * 1000) / 1000; }

// Needs a sorted list that is not empty: for n = 0 the index n / 2 - 1 would wrap around. Four
// values give the mean of entries 1 and 2.
double median(const std::vector<double>& sorted) {
  const size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// The nearest-rank percentile: the value at rank ceil(p n), counted from 1.
double percentile(const std::vector<double>& sorted, double p) {
  // For 25 values and p = 0.9 the rank is ceil(22.5) = 23, so index 22; the clamp keeps a rank of
  // 0 from wrapping.
  const size_t rank = size_t(std::ceil(p * double(sorted.size())));
  return sorted[std::clamp(rank, size_t{1}, sorted.size()) - 1];
}

std::string sizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

// A largest disparity of 64 gives ceil(70.4) + 1 = 72; a negative one counts as 0 and gives 1.
int32_t ndispFor(double largestDisparity) {
  return int32_t(std::ceil(kRangeMargin * std::max(largestDisparity, 0.0))) + 1;
}

Report figuresOf(const std::vector<MatchedPoints>& inliers, cv::Size size) {
  std::vector<double> dy;
  for (const MatchedPoints& m : inliers) dy.push_back(std::abs(m.leftY - m.rightY));
  Report report;
  const DisparityRange range = disparityRangeOf(inliers, size);
  report.disparityMin = range.least;
  report.disparityMax = range.largest;
  // The median, the percentile and back() as the maximum all rely on this ascending order.
  std::sort(dy.begin(), dy.end());
  report.dyMedian = median(dy);
  report.dy90 = percentile(dy, 0.9);
  report.dyMax = dy.back();
  report.dyMean = std::accumulate(dy.begin(), dy.end(), 0.0) / double(dy.size());
  return report;
}

Rectified rectifiedOf(const cv::Mat& left, const cv::Mat& right, std::vector<MatchedPoints> inliers,
                      int32_t matches, const HomographyPair& homographies, cv::Size originalSize) {
  Rectified result;
  result.left = frameOf(left);
  result.right = frameOf(right);
  // This replaces the whole report, so the counts and shapes have to be filled in after it.
  result.report = figuresOf(inliers, left.size());
  result.report.matches = matches;
  result.report.inliers = int32_t(inliers.size());
  // The homographies take points of the original frames, so the shapes are measured over the
  // original size, not the rectified one.
  result.report.leftShape = shapeOf(homographies.left, originalSize);
  result.report.rightShape = shapeOf(homographies.right, originalSize);
  result.leftHomography = arrayOf(homographies.left);
  result.rightHomography = arrayOf(homographies.right);
  // Moved only now, since the figures and the inlier count above still read the list.
  result.inliers = std::move(inliers);
  io::Calibration& c = result.calibration;
  c.form = io::CalibrationForm::Middlebury;
  c.unit = "mm";
  c.width = left.cols;
  c.height = left.rows;
  c.ndisp = ndispFor(result.report.disparityMax);
  // Only the calibration's copies are rounded; the report keeps the full values.
  c.dyavg = thousandths(result.report.dyMean);
  c.dymax = thousandths(result.report.dyMax);
  return result;
}

std::optional<Refusal> sizeProblem(const ColourFrame& left, const ColourFrame& right) {
  // Tested before equality, because two empty frames of the same size would pass the comparison
  // below.
  if (left.width < 1 || left.height < 1 || right.width < 1 || right.height < 1) {
    return Refusal{Status::Refused, "a frame is empty"};
  }
  if (left.width != right.width || left.height != right.height) {
    return Refusal{Status::Refused, "the left frame is " + sizeText(left.width, left.height) + " but the right one " +
                                        sizeText(right.width, right.height) + ": the frames must be of one size"};
  }
  return std::nullopt;
}

}  // namespace stereoprobe::rectify
