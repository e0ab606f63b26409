/*
 * Maps between plot values and pixels and picks round tick values. plotAxis comes first: it makes
 * both spans nonzero, which pixelOf and nearestInteger rely on as divisors.
 */
#include "core/plot_axis.h"

#include <algorithm>
#include <cmath>

namespace stereoprobe {

PlotAxis plotAxis(double low, double high, int32_t first, int32_t last) {
  // Written as a negation so that NaN and a reversed range land here too; 5..5 becomes 4.5..5.5.
  if (!(high > low)) {
    low -= 0.5;
    high = low + 1.0;
  }
  if (first == last) ++last;
  return {low, high, first, last};
}

double pixelOf(const PlotAxis& axis, double value) {
  return axis.first + (value - axis.low) * (axis.last - axis.first) / (axis.high - axis.low);
}

int32_t nearestInteger(const PlotAxis& axis, int32_t p, int32_t lowest, int32_t highest) {
  // Inverse of pixelOf; the signs cancel when last lies before first. Clamping while still a
  // double keeps the cast within int32_t.
  const double value = axis.low + (p - axis.first) * (axis.high - axis.low) / (axis.last - axis.first);
  const double rounded = std::floor(value + 0.5);
  return static_cast<int32_t>(std::clamp<double>(rounded, lowest, highest));
}

namespace {

// The smallest multiple of step that is >= value (step > 0); integer division truncates toward
// zero, so negative values take the other branch.
int64_t multipleAtOrAbove(int64_t value, int64_t step) {
  // With step 5, 7 gives 10 and -7 gives -5.
  return value >= 0 ? (value + step - 1) / step * step : -((-value) / step * step);
}

int64_t tickCount(int64_t from, int64_t to, int64_t step) {
  const int64_t first = multipleAtOrAbove(from, step);
  return first > to ? 0 : (to - first) / step + 1;
}

// Tries 1, 2, 5, 10, 20 and so on: for 0..100 and at most 5 ticks, 20 gives 6 and 50 gives 3, so
// 50 wins. Needs maxCount >= 1, since 0 stays a tick at any step.
int64_t tickStep(int64_t from, int64_t to, int32_t maxCount) {
  for (int64_t decade = 1;; decade *= 10) {
    for (int64_t factor : {1, 2, 5}) {
      if (tickCount(from, to, factor * decade) <= maxCount) return factor * decade;
    }
  }
}

}  // namespace

std::vector<int64_t> integerTicks(const PlotAxis& axis, int32_t maxCount) {
  const auto from = static_cast<int64_t>(std::ceil(axis.low));
  const auto to = static_cast<int64_t>(std::floor(axis.high));
  if (to < from || maxCount < 1) return {};
  const int64_t step = tickStep(from, to, maxCount);
  std::vector<int64_t> ticks;
  for (int64_t tick = multipleAtOrAbove(from, step); tick <= to; tick += step) ticks.push_back(tick);
  // The chosen step may skip the range: 6..9 with maxCount 1 reaches step 5, which has no multiple
  // there, so 6 is used.
  if (ticks.empty()) ticks.push_back(from);
  return ticks;
}

double parabolaAt(double below, double at, double above, double offset) {
  return at + (above - below) / 2 * offset + (below - 2 * at + above) / 2 * offset * offset;
}

}  // namespace stereoprobe
