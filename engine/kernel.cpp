#include "engine/kernel.h"

#include <algorithm>
#include <limits>

#include "engine/decision.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/kernel.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per target

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace stereoprobe::engine::detail {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

// e(x', d) for the lanes at `lane` of column x': |dB| + |dG| + |dR| (at most 768, int16).
template <class D16>
HWY_INLINE hn::Vec<D16> pixelCosts(D16 d16, const RowPair* row, int32_t leftIndex,
                                   int32_t rightIndex) {
  if (row == nullptr) return hn::Set(d16, 768);
  auto sum = hn::Zero(d16);
  for (int c = 0; c < 3; ++c) {
    const auto left = hn::Set(d16, row->left[c][leftIndex]);
    const auto right = hn::LoadU(d16, row->rightReversed[c] + rightIndex);
    sum = hn::Add(sum, hn::Abs(hn::Sub(left, right)));
  }
  return sum;
}

void UpdateColumns(const ColumnSums& sums, int32_t width, int32_t minDisparity, int32_t count,
                   const RowPair* enter, const RowPair* leave) {
  if (enter == nullptr && leave == nullptr) return;
  const hn::ScalableTag<int16_t> d16;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d16));
  const auto laneOffsets = hn::Iota(d16, 0);
  for (int32_t x = 1; x <= width; ++x) {
    // Lanes whose right pixel x - d lies in 1..width: d in x - width .. x - 1.
    const int32_t firstLane = std::max(0, x - width - minDisparity);
    const int32_t lastLane = std::min(count - 1, x - 1 - minDisparity);
    if (firstLane > lastLane) continue;
    int16_t* column = sums.columns + int64_t{x - sums.firstColumn} * sums.lanes;
    const int32_t rightBase = width - x + minDisparity;  // right pixel x - dmin - i at this + i
    const auto beforeFirst = hn::Set(d16, static_cast<int16_t>(firstLane - 1));
    const auto afterLast = hn::Set(d16, static_cast<int16_t>(lastLane + 1));
    for (int32_t lane = firstLane - firstLane % n; lane <= lastLane; lane += n) {
      const auto lanes = hn::Add(laneOffsets, hn::Set(d16, static_cast<int16_t>(lane)));
      const auto valid = hn::And(hn::Gt(lanes, beforeFirst), hn::Lt(lanes, afterLast));
      const auto change = hn::Sub(pixelCosts(d16, enter, x - 1, rightBase + lane),
                                  pixelCosts(d16, leave, x - 1, rightBase + lane));
      const auto updated = hn::Add(hn::LoadU(d16, column + lane), hn::IfThenElseZero(valid, change));
      hn::StoreU(updated, d16, column + lane);
    }
  }
}

void SweepRow(const ColumnSums& sums, int32_t radius, int32_t width, int32_t count,
              int32_t firstX, int32_t lastX, int32_t* cost, const SweepOutput& out) {
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<int16_t, decltype(d32)> d16;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const int32_t lanes = sums.lanes;
  const auto columnAt = [&](int32_t x) {
    return sums.columns + int64_t{x - sums.firstColumn} * lanes;
  };
  const auto laneOffsets = hn::Iota(d32, 0);
  const auto noRival = hn::Set(d32, kNoRival);
  const bool wantRival = out.rivalCost != nullptr;

  // C(firstX - 1, d), from which the sweep adds one column and drops one per step.
  for (int32_t lane = 0; lane < lanes; lane += n) {
    auto sum = hn::Zero(d32);
    for (int32_t x = firstX - 1 - radius; x <= firstX - 1 + radius; ++x) {
      sum = hn::Add(sum, hn::PromoteTo(d32, hn::LoadU(d16, columnAt(x) + lane)));
    }
    hn::StoreU(sum, d32, cost + lane);
  }

  for (int32_t x = firstX; x <= lastX; ++x) {
    const int16_t* entering = columnAt(x + radius);
    const int16_t* leaving = columnAt(x - radius - 1);
    const bool inside = x >= 1 && x <= width;
    auto best = hn::Set(d32, std::numeric_limits<int32_t>::max());
    auto bestLane = hn::Zero(d32);
    int32_t* rightCost = out.rightCost != nullptr ? out.rightCost + (lastX - x) : nullptr;
    int32_t* rightLane = out.rightCost != nullptr ? out.rightLane + (lastX - x) : nullptr;
    for (int32_t lane = 0; lane < lanes; lane += n) {
      const auto change = hn::Sub(hn::PromoteTo(d32, hn::LoadU(d16, entering + lane)),
                                  hn::PromoteTo(d32, hn::LoadU(d16, leaving + lane)));
      const auto c = hn::Add(hn::LoadU(d32, cost + lane), change);
      hn::StoreU(c, d32, cost + lane);
      const auto laneIndex = hn::Add(laneOffsets, hn::Set(d32, lane));
      if (inside) {
        const auto better = hn::Lt(c, best);
        best = hn::IfThenElse(better, c, best);
        bestLane = hn::IfThenElse(better, laneIndex, bestLane);
      }
      if (rightCost != nullptr) {
        // Lane i is the right pixel x - dmin - i; x grows, so for one right pixel d grows
        // from call to call and a strict "less" keeps the smallest d among equal costs.
        const auto held = hn::LoadU(d32, rightCost + lane);
        const auto better = hn::Lt(c, held);
        hn::StoreU(hn::IfThenElse(better, c, held), d32, rightCost + lane);
        hn::StoreU(hn::IfThenElse(better, laneIndex, hn::LoadU(d32, rightLane + lane)), d32,
                   rightLane + lane);
      }
    }
    if (out.slice != nullptr && inside) {
      for (int32_t i = 0; i < count; ++i) out.slice[int64_t{i} * width + x - 1] = cost[i];
    }
    if (!inside) continue;

    const auto lowest = hn::MinOfLanes(d32, best);
    const auto firstLowest = hn::MinOfLanes(
        d32, hn::IfThenElse(hn::Eq(best, lowest), bestLane, hn::Set(d32, lanes)));
    const int32_t winner = hn::GetLane(firstLowest);
    const int32_t at = x - 1;
    out.winnerLane[at] = winner;
    out.winnerCost[at] = hn::GetLane(lowest);
    if (wantRival) {
      const auto belowNear = hn::Set(d32, winner - 2);
      const auto aboveNear = hn::Set(d32, winner + 2);
      const auto lastReal = hn::Set(d32, count - 1);
      auto rival = noRival;
      for (int32_t lane = 0; lane < lanes; lane += n) {
        const auto laneIndex = hn::Add(laneOffsets, hn::Set(d32, lane));
        const auto excluded = hn::Or(hn::And(hn::Gt(laneIndex, belowNear), hn::Lt(laneIndex, aboveNear)),
                                     hn::Gt(laneIndex, lastReal));
        rival = hn::Min(rival, hn::IfThenElse(excluded, noRival, hn::LoadU(d32, cost + lane)));
      }
      out.rivalCost[at] = hn::GetLane(hn::MinOfLanes(d32, rival));
    }
    if (out.minusCost != nullptr) {
      out.minusCost[at] = winner > 0 ? cost[winner - 1] : 0;
      out.plusCost[at] = winner + 1 < count ? cost[winner + 1] : 0;
    }
  }
}

int32_t VectorLanes() {
  return static_cast<int32_t>(hn::Lanes(hn::ScalableTag<int16_t>()));
}

}  // namespace HWY_NAMESPACE
}  // namespace stereoprobe::engine::detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace stereoprobe::engine::detail {

HWY_EXPORT(UpdateColumns);
HWY_EXPORT(SweepRow);
HWY_EXPORT(VectorLanes);

void updateColumns(const ColumnSums& sums, int32_t width, int32_t minDisparity, int32_t count,
                   const RowPair* enter, const RowPair* leave) {
  HWY_DYNAMIC_DISPATCH(UpdateColumns)(sums, width, minDisparity, count, enter, leave);
}

void sweepRow(const ColumnSums& sums, int32_t radius, int32_t width, int32_t count,
              int32_t firstX, int32_t lastX, int32_t* cost, const SweepOutput& out) {
  HWY_DYNAMIC_DISPATCH(SweepRow)(sums, radius, width, count, firstX, lastX, cost, out);
}

int32_t vectorLanes() { return HWY_DYNAMIC_DISPATCH(VectorLanes)(); }

std::vector<int64_t> compiledTargets() { return hwy::SupportedAndGeneratedTargets(); }

}  // namespace stereoprobe::engine::detail
#endif  // HWY_ONCE
