// The readouts of engine/cost_curve.h for any cost and aggregation.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/census.h"
#include "engine/cost_curve.h"
#include "engine/row_sweeper.h"
#include "engine/sgm.h"

namespace stereoprobe::engine {

namespace {

// A sample as a snapshot holds it.
int32_t sampleAt(const SampleView& view, int64_t x, int64_t y, int32_t channel) {
  return std::clamp(view.samples[size_t((x - 1) * view.columnStride + 3 * (y - 1) + channel)], -1, 255);
}

// Census codes of one frame read from its view on demand, each pixel's code computed once.
class CodeReader {
 public:
  CodeReader(const SampleView& view, int32_t width, int32_t height, int32_t radius)
      : m_view(view), m_width(width), m_height(height), m_radius(radius) {}

  int32_t bits() const { return (2 * m_radius + 1) * (2 * m_radius + 1) - 1; }

  // The code of (x, y) inside the frame, in the bit order of engine/census.h.
  uint64_t codeAt(int64_t x, int64_t y) const {
    const int32_t centre = grey(x, y);
    uint64_t code = 0;
    int32_t bit = 0;
    for (int32_t dy = -m_radius; dy <= m_radius; ++dy) {
      for (int32_t dx = -m_radius; dx <= m_radius; ++dx) {
        if (dx == 0 && dy == 0) continue;
        const int64_t qx = x + dx, qy = y + dy;
        if (inside(qx, qy) && grey(qx, qy) < centre) code |= uint64_t{1} << bit;
        ++bit;
      }
    }
    return code;
  }

  bool inside(int64_t x, int64_t y) const { return x >= 1 && x <= m_width && y >= 1 && y <= m_height; }

 private:
  int32_t grey(int64_t x, int64_t y) const {
    return sampleAt(m_view, x, y, 0) + sampleAt(m_view, x, y, 1) + sampleAt(m_view, x, y, 2);
  }

  const SampleView& m_view;
  int32_t m_width;
  int32_t m_height;
  int32_t m_radius;
};

// C(x, y, d) for d = dmin..dmax under the census cost: per window pixel, the differing bits of
// the left code at (u, v) and the right code at (u - d, v), or N when either lies outside.
std::vector<int32_t> censusCurve(const CodeReader& left, const CodeReader& right, int64_t x,
                                 int64_t y, int32_t radius, int32_t dmin, int32_t dmax) {
  const int32_t count = dmax - dmin + 1;
  std::vector<int32_t> curve(size_t(count), 0);
  const int32_t bits = left.bits();
  for (int64_t v = y - radius; v <= y + radius; ++v) {
    for (int64_t u = x - radius; u <= x + radius; ++u) {
      const bool leftInside = left.inside(u, v);
      const uint64_t leftCode = leftInside ? left.codeAt(u, v) : 0;
      for (int32_t i = 0; i < count; ++i) {
        const int64_t ru = u - (dmin + i);
        curve[size_t(i)] += leftInside && right.inside(ru, v)
                                ? std::popcount(leftCode ^ right.codeAt(ru, v))
                                : bits;
      }
    }
  }
  return curve;
}

// C of every d at one pixel under params' cost.
class CurveReader {
 public:
  CurveReader(const SampleView& left, const SampleView& right, const MatchParams& params)
      : m_left(left), m_right(right), m_params(params) {
    if (params.cost == CostKind::Census) {
      const int32_t width = std::min(left.width, right.width);
      const int32_t height = std::min(left.height, right.height);
      m_leftCodes.emplace(left, width, height, params.censusRadius);
      m_rightCodes.emplace(right, width, height, params.censusRadius);
    }
  }

  std::vector<int32_t> at(int64_t x, int64_t y) const {
    if (m_params.cost == CostKind::Census) {
      return censusCurve(*m_leftCodes, *m_rightCodes, x, y, m_params.radius,
                         m_params.minDisparity, m_params.maxDisparity);
    }
    return costCurve(m_left, m_right, static_cast<int32_t>(x), static_cast<int32_t>(y),
                     m_params.radius, m_params.minDisparity, m_params.maxDisparity);
  }

 private:
  const SampleView& m_left;
  const SampleView& m_right;
  const MatchParams& m_params;
  std::optional<CodeReader> m_leftCodes;
  std::optional<CodeReader> m_rightCodes;
};

// S at (x, y): each path's L walked from the frame's edge to the pixel, in 64 bits.
std::vector<int32_t> aggregatedCurve(const CurveReader& curves, int32_t width, int32_t height,
                                     int32_t x, int32_t y, const MatchParams& params) {
  struct Direction {
    int32_t dx;
    int32_t dy;
  };
  static constexpr Direction kDirections[8] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1},
                                               {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
  const Penalties penalties = penaltiesOf(params);
  const int32_t count = params.maxDisparity - params.minDisparity + 1;
  std::vector<int64_t> sum(size_t(count), 0);
  const auto inside = [&](int64_t px, int64_t py) {
    return px >= 1 && px <= width && py >= 1 && py <= height;
  };
  for (int32_t k = 0; k < pathCount(params.aggregation); ++k) {
    const Direction r = kDirections[k];
    int32_t steps = 0;  // from the path's first pixel inside the frame to (x, y)
    while (inside(int64_t{x} - int64_t{steps + 1} * r.dx, int64_t{y} - int64_t{steps + 1} * r.dy)) {
      ++steps;
    }
    std::vector<int64_t> path;
    for (int32_t j = steps; j >= 0; --j) {
      const std::vector<int32_t> cost = curves.at(int64_t{x} - int64_t{j} * r.dx, int64_t{y} - int64_t{j} * r.dy);
      if (path.empty()) {
        path.assign(cost.begin(), cost.end());
        continue;
      }
      const int64_t m = *std::min_element(path.begin(), path.end());
      std::vector<int64_t> next(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i) {
        int64_t best = std::min(path[size_t(i)], m + penalties.p2);
        if (i > 0) best = std::min(best, path[size_t(i - 1)] + penalties.p1);
        if (i + 1 < count) best = std::min(best, path[size_t(i + 1)] + penalties.p1);
        next[size_t(i)] = cost[size_t(i)] + best - m;
      }
      path = std::move(next);
    }
    for (int32_t i = 0; i < count; ++i) sum[size_t(i)] += path[size_t(i)];
  }
  return std::vector<int32_t>(sum.begin(), sum.end());  // S < 2^27 (see sgm_kernel.h)
}

// Rows firstRow..lastRow (1-based, inside the frame) of a view, as a view of its own.
SampleView rowsOf(const SampleView& view, int32_t width, int32_t firstRow, int32_t lastRow) {
  return {view.samples.subspan(size_t(3) * (firstRow - 1)), width, lastRow - firstRow + 1,
          view.columnStride};
}

// The box slice of row y from frames that hold rows firstRow.. of a frame of frameHeight rows.
CostSlice boxSlice(const StereoSnapshot& frames, int32_t firstRow, int32_t frameHeight, int32_t y,
                   const MatchParams& params) {
  CostSlice slice;
  slice.width = frames.width();
  slice.minDisparity = params.minDisparity;
  slice.count = params.maxDisparity - params.minDisparity + 1;
  if (slice.width == 0) return slice;
  std::optional<CensusCodes> census;
  if (params.cost == CostKind::Census) census = CensusCodes::of(frames, params.censusRadius);
  const int32_t r = params.radius;
  const int32_t sweptRow = int32_t(std::clamp<int64_t>(y, -20, int64_t{frameHeight} + 20));
  detail::RowSweeper sweeper(frames, firstRow, frameHeight,
                             {r, params.minDisparity, slice.count, false, false, false, true,
                              census ? &*census : nullptr});
  sweeper.startAt(sweptRow);
  sweeper.sweep();
  slice.cost = std::move(sweeper.sliceCosts());
  slice.winner.resize(size_t(slice.width));
  for (int32_t x = 1; x <= slice.width; ++x) slice.winner[size_t(x) - 1] = sweeper.winnerDisparity(x);
  return slice;
}

}  // namespace

PixelCurves pixelCurves(const SampleView& left, const SampleView& right, int32_t x, int32_t y,
                        const MatchParams& params) {
  if (paramsProblem(params) || !viewIsConsistent(left) || !viewIsConsistent(right)) return {};
  const CurveReader curves(left, right, params);
  PixelCurves result;
  result.cost = curves.at(x, y);
  const int32_t width = std::min(left.width, right.width);
  const int32_t height = std::min(left.height, right.height);
  const bool inside = x >= 1 && x <= width && y >= 1 && y <= height;
  if (params.aggregation != Aggregation::Box && inside) {
    result.aggregated = aggregatedCurve(curves, width, height, x, y, params);
  }
  return result;
}

CostSlice costSlice(const SampleView& left, const SampleView& right, int32_t y,
                    const MatchParams& params) {
  if (paramsProblem(params) || !viewIsConsistent(left) || !viewIsConsistent(right)) return {};
  if (params.cost == CostKind::Sad) {
    return costSlice(left, right, y, params.radius, params.minDisparity, params.maxDisparity);
  }
  const int32_t width = std::min(left.width, right.width);
  const int32_t height = std::min(left.height, right.height);
  if (height == 0 || width == 0) {
    CostSlice slice;
    slice.width = width;
    slice.minDisparity = params.minDisparity;
    slice.count = params.maxDisparity - params.minDisparity + 1;
    const int32_t side = 2 * params.radius + 1;
    const int32_t bits = (2 * params.censusRadius + 1) * (2 * params.censusRadius + 1) - 1;
    slice.cost.assign(size_t(width) * slice.count, side * side * bits);
    slice.winner.assign(size_t(width), params.minDisparity);
    return slice;
  }
  // The window's rows and the census neighbourhoods around them: the codes of the band's
  // outer rows are the frame's only where the band ends at the frame's edge, and those rows
  // are never read.
  const int32_t reach = params.radius + params.censusRadius;
  const int32_t firstRow = int32_t(std::clamp<int64_t>(int64_t{y} - reach, 1, height));
  const int32_t lastRow = int32_t(std::clamp<int64_t>(int64_t{y} + reach, firstRow, height));
  const StereoSnapshot rows = StereoSnapshot::take(rowsOf(left, width, firstRow, lastRow),
                                                   rowsOf(right, width, firstRow, lastRow));
  return boxSlice(rows, firstRow, height, y, params);
}

std::variant<CostSlice, EngineError> costSlice(const StereoSnapshot& frames, int32_t y,
                                               const MatchParams& params,
                                               const ProgressCallback& progress,
                                               const std::atomic<bool>* stop, int32_t threads) {
  if (auto problem = paramsProblem(params)) return EngineError{EngineStatus::InvalidParams, *problem};
  if (params.aggregation == Aggregation::Box) {
    if (stop != nullptr && stop->load()) return EngineError{EngineStatus::Cancelled, "the computation was cancelled"};
    CostSlice slice = boxSlice(frames, 1, frames.height(), y, params);
    if (progress) progress(1.0);
    return slice;
  }
  if (y < 1 || y > frames.height()) {
    return EngineError{EngineStatus::InvalidParams, "row " + std::to_string(y) + " is outside the frame's rows 1.." +
                                                        std::to_string(frames.height())};
  }
  return detail::sgmSlice(frames, y, params, progress, stop, threads);
}

}  // namespace stereoprobe::engine
