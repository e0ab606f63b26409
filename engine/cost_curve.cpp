/*
 * Computes matching costs for a single pixel or a single row and picks the winning disparity.
 * costCurve sums each window directly from the two views through windowCost, while costSlice
 * copies just the rows it needs into a snapshot and lets a RowSweeper do the sums. Both refuse a
 * bad range or an inconsistent view first, bring the radius into 0..10 and work on the area common
 * to both views. winnerOf is independent of them and reads any curve of costs.
 */
#include "engine/cost_curve.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/decision.h"
#include "engine/disparity.h"
#include "engine/row_sweeper.h"
#include "engine/snapshot.h"

namespace stereoprobe::engine {

namespace {

// Borrows the limits of paramsProblem instead of repeating them; this works as long as the other
// defaults of MatchParams pass that check themselves.
bool rangeIsValid(int32_t minDisparity, int32_t maxDisparity) {
  MatchParams params;
  params.minDisparity = minDisparity;
  params.maxDisparity = maxDisparity;
  return !paramsProblem(params).has_value();
}

// Half-open window offsets [begin, end) for which base + offset lies in 1..size. 64-bit: the
// aim may be any 32-bit value.
struct Offsets {
  int64_t begin;
  int64_t end;
  // Brought up to 0 because end can lie below begin; two negative counts would otherwise multiply
  // into a positive number of inside pixels.
  int64_t count() const { return std::max<int64_t>(0, end - begin); }
};

// With base 2, radius 4 and size 100 the offsets are -1..4, that is coordinates 1..6. With base
// 200 the end falls below the begin, and the count is 0.
Offsets insideOffsets(int64_t base, int32_t radius, int32_t size) {
  return {std::max<int64_t>(-radius, 1 - base), std::min<int64_t>(radius, size - base) + 1};
}

// One cell, summed over the inside part of the window column by column (a column's samples are
// contiguous in y); every other window pixel costs 768.
int32_t windowCost(const SampleView& left, const SampleView& right, int64_t x, int64_t y,
                   int64_t rightX, int32_t radius) {
  const int32_t width = std::min(left.width, right.width);
  const int32_t height = std::min(left.height, right.height);
  const Offsets leftColumns = insideOffsets(x, radius, width);
  const Offsets rightColumns = insideOffsets(rightX, radius, width);
  // A window column is compared only where it lies inside both views, so the two ranges are
  // intersected.
  const Offsets columns{std::max(leftColumns.begin, rightColumns.begin),
                        std::min(leftColumns.end, rightColumns.end)};
  const Offsets rows = insideOffsets(y, radius, height);
  const int64_t side = 2 * radius + 1;
  const int64_t inside = columns.count() * rows.count();
  // At radius 1 with 6 of the 9 pixels inside, the sum starts at 3 * 768 = 2304.
  int64_t sum = (side * side - inside) * 768;
  // Must come before the pointers below are formed: with nothing inside, the offsets may point far
  // outside the samples.
  if (inside == 0) return static_cast<int32_t>(sum);
  const int64_t firstRow = y - 1 + rows.begin;
  for (int64_t dx = columns.begin; dx < columns.end; ++dx) {
    const int32_t* l = left.samples.data() + (x - 1 + dx) * left.columnStride + 3 * firstRow;
    const int32_t* r = right.samples.data() + (rightX - 1 + dx) * right.columnStride + 3 * firstRow;
    // Three values per pixel, read straight down the column; the difference is taken in 64 bits
    // because stored samples may have any int32 value.
    for (int64_t k = 0; k < 3 * rows.count(); ++k) sum += std::abs(int64_t{l[k]} - r[k]);
  }
  return static_cast<int32_t>(sum);
}

}  // namespace

std::vector<int32_t> costCurve(const SampleView& left, const SampleView& right, int32_t x,
                               int32_t y, int32_t radius, int32_t minDisparity,
                               int32_t maxDisparity) {
  if (!rangeIsValid(minDisparity, maxDisparity)) return {};
  if (!viewIsConsistent(left) || !viewIsConsistent(right)) return {};
  const int32_t r = std::clamp(radius, 0, 10);
  std::vector<int32_t> curve;
  curve.reserve(size_t(maxDisparity - minDisparity + 1));
  for (int32_t d = minDisparity; d <= maxDisparity; ++d) {
    // The right aim is widened before the subtraction, since x may be close to the ends of int32.
    curve.push_back(windowCost(left, right, x, y, int64_t{x} - d, r));
  }
  return curve;
}

// The curve 5, 3, 3, 9 from disparity 10 gives winner 11 with cost 3. The rival is 9, hence a peak
// ratio of 3, and the subpixel estimate is 11 + (5 - 3) / (2 * 2) = 11.5.
CurveWinner winnerOf(std::span<const int32_t> curve, int32_t minDisparity) {
  if (curve.empty()) {
    return {minDisparity, 0, std::numeric_limits<float>::quiet_NaN(), double(minDisparity)};
  }
  const auto count = static_cast<int32_t>(curve.size());
  int32_t best = 0;
  for (int32_t i = 1; i < count; ++i) {
    // The strict comparison keeps the first of equal costs, hence the smallest disparity.
    if (curve[i] < curve[best]) best = i;
  }
  int32_t rival = detail::kNoRival;
  for (int32_t i = 0; i < count; ++i) {
    // Direct neighbours of the winner are not rivals. If nothing else is left, rival stays
    // kNoRival and the peak ratio becomes NaN.
    if (std::abs(i - best) > 1) rival = std::min(rival, curve[i]);
  }
  const int32_t maxDisparity = minDisparity + count - 1;
  const int32_t winner = minDisparity + best;
  // The zeros only fill the place of a neighbour outside the curve; subpixelOf returns before
  // reading them when the winner is at an end.
  const int32_t minus = best > 0 ? curve[best - 1] : 0;
  const int32_t plus = best + 1 < count ? curve[best + 1] : 0;
  return {winner, curve[best], detail::peakRatioOf(curve[best], rival),
          detail::subpixelOf(winner, minDisparity, maxDisparity, minus, curve[best], plus)};
}

namespace {

// Rows firstRow..lastRow (1-based, inside the frame) of a view, as a view of its own.
SampleView rowsOf(const SampleView& view, int32_t width, int32_t firstRow, int32_t lastRow) {
  // Skips three values per row left out, so firstRow 5 starts 12 values later. The column stride
  // stays as it was, which shifts every column by the same amount.
  return {view.samples.subspan(size_t(3) * (firstRow - 1)), width, lastRow - firstRow + 1,
          view.columnStride};
}

}  // namespace

CostSlice costSlice(const SampleView& left, const SampleView& right, int32_t y, int32_t radius,
                    int32_t minDisparity, int32_t maxDisparity) {
  CostSlice slice;
  if (!rangeIsValid(minDisparity, maxDisparity)) return slice;
  if (!viewIsConsistent(left) || !viewIsConsistent(right)) return slice;
  const int32_t r = std::clamp(radius, 0, 10);
  const int32_t width = std::min(left.width, right.width);
  const int32_t height = std::min(left.height, right.height);
  // Filled in before the early returns below, so an empty frame still reports its range, while a
  // refused call leaves count at 0.
  slice.width = width;
  slice.minDisparity = minDisparity;
  slice.count = maxDisparity - minDisparity + 1;
  if (width == 0) return slice;
  if (height == 0) {  // every window pixel lies outside
    slice.cost.assign(size_t(width) * slice.count, (2 * r + 1) * (2 * r + 1) * 768);
    // All costs are equal here, and ties go to the smallest disparity.
    slice.winner.assign(size_t(width), minDisparity);
    return slice;
  }

  // Only the window's rows are copied; a Y far outside copies one row that is never read.
  const int32_t firstRow = int32_t(std::clamp<int64_t>(int64_t{y} - r, 1, height));
  // The lower bound is firstRow, so at least one row remains: for y = 500 and a height of 100,
  // both become 100.
  const int32_t lastRow = int32_t(std::clamp<int64_t>(int64_t{y} + r, firstRow, height));
  const StereoSnapshot rows = StereoSnapshot::take(rowsOf(left, width, firstRow, lastRow),
                                                   rowsOf(right, width, firstRow, lastRow));
  // Twenty rows beyond the frame, a window of radius 10 or less still lies wholly outside, so this
  // clamp changes no cost and keeps the row number small.
  const int32_t sweptRow = int32_t(std::clamp<int64_t>(y, -20, int64_t{height} + 20));
  detail::RowSweeper sweeper(rows, firstRow, height,
                             {r, minDisparity, slice.count, false, false, false, true});
  // The sweeper has to be placed on its row before the sweep, and its costs and winners are read
  // after it.
  sweeper.startAt(sweptRow);
  sweeper.sweep();

  slice.cost = std::move(sweeper.sliceCosts());
  slice.winner.resize(size_t(width));
  for (int32_t x = 1; x <= width; ++x) slice.winner[size_t(x) - 1] = sweeper.winnerDisparity(x);
  return slice;
}

}  // namespace stereoprobe::engine
