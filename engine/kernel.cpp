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

#include "engine/smallest_lane-inl.h"

// The three samples (or code planes) of one left pixel, in every lane.
template <class D16>
struct LeftPixel {
  hn::Vec<D16> channel[3];
};

template <class D16>
HWY_INLINE LeftPixel<D16> BroadcastLeft(D16 d16, const RowPair& row, int32_t index) {
  return {{hn::Set(d16, row.left[0][index]), hn::Set(d16, row.left[1][index]),
           hn::Set(d16, row.left[2][index])}};
}

// The three reversed right rows (or code planes) of a row pair, from one column's first lane:
// held in registers across a column's lanes, where reading them through the RowPair would be
// repeated after every store (the compiler cannot tell the stores from the pair).
template <class D16>
struct RightRows {
  const int16_t* channel[3];
};

inline RightRows<hn::ScalableTag<int16_t>> RightRowsFrom(const RowPair& row, int32_t rightIndex) {
  return {{row.rightReversed[0] + rightIndex, row.rightReversed[1] + rightIndex, row.rightReversed[2] + rightIndex}};
}

// e(x', d) for the lanes from `lane` on. kPlanes 0: |dB| + |dG| + |dR| (at most 768);
// 1..3: the differing bits of the census codes (at most 48). Either fits int16.
template <int kPlanes, class D16>
HWY_INLINE hn::Vec<D16> PixelCosts(D16 d16, const LeftPixel<D16>& left, const RightRows<D16>& right,
                                   int32_t lane) {
  if constexpr (kPlanes == 0) {
    auto sum = hn::Abs(hn::Sub(left.channel[0], hn::LoadU(d16, right.channel[0] + lane)));
    sum = hn::Add(sum, hn::Abs(hn::Sub(left.channel[1], hn::LoadU(d16, right.channel[1] + lane))));
    return hn::Add(sum, hn::Abs(hn::Sub(left.channel[2], hn::LoadU(d16, right.channel[2] + lane))));
  } else {
    const hn::RebindToUnsigned<D16> du16;
    auto bits = hn::Zero(du16);
    for (int k = 0; k < kPlanes; ++k) {
      const auto differ = hn::Xor(hn::BitCast(du16, left.channel[k]),
                                  hn::BitCast(du16, hn::LoadU(d16, right.channel[k] + lane)));
      bits = hn::Add(bits, hn::PopulationCount(differ));
    }
    return hn::BitCast(d16, bits);
  }
}

// kEnter / kLeave: whether that row's costs are worked out from its samples (it lies inside the
// frame); otherwise a row costs sums.outsidePixel a pixel.
template <int kPlanes, bool kEnter, bool kLeave>
void UpdateColumnsFor(const ColumnSums& sums, int32_t width, int32_t minDisparity,
                      int32_t count, const RowPair* enter, const RowPair* leave) {
  const hn::ScalableTag<int16_t> d16;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d16));
  const auto laneOffsets = hn::Iota(d16, 0);
  const auto outside = hn::Set(d16, sums.outsidePixel);
  // Copies of the pairs, which no store below can change: their row pointers stay in registers.
  const RowPair enterRow = kEnter ? *enter : RowPair{};
  const RowPair leaveRow = kLeave ? *leave : RowPair{};
  for (int32_t x = 1; x <= width; ++x) {
    // Lanes whose right pixel x - d lies in 1..width: d in x - width .. x - 1.
    const int32_t firstLane = std::max(0, x - width - minDisparity);
    const int32_t lastLane = std::min(count - 1, x - 1 - minDisparity);
    if (firstLane > lastLane) continue;
    int16_t* column = sums.columns + int64_t{x - sums.firstColumn} * sums.lanes;
    const int32_t rightBase = width - x + minDisparity;  // right pixel x - dmin - i at this + i
    const auto beforeFirst = hn::Set(d16, static_cast<int16_t>(firstLane - 1));
    const auto afterLast = hn::Set(d16, static_cast<int16_t>(lastLane + 1));
    using Tag = hn::ScalableTag<int16_t>;
    LeftPixel<Tag> entering{}, leaving{};
    RightRows<Tag> enteringRight{}, leavingRight{};
    if (kEnter) {
      entering = BroadcastLeft(d16, enterRow, x - 1);
      enteringRight = RightRowsFrom(enterRow, rightBase);
    }
    if (kLeave) {
      leaving = BroadcastLeft(d16, leaveRow, x - 1);
      leavingRight = RightRowsFrom(leaveRow, rightBase);
    }
    for (int32_t lane = firstLane - firstLane % n; lane <= lastLane; lane += n) {
      const auto added = kEnter ? PixelCosts<kPlanes>(d16, entering, enteringRight, lane) : outside;
      const auto taken = kLeave ? PixelCosts<kPlanes>(d16, leaving, leavingRight, lane) : outside;
      auto change = hn::Sub(added, taken);
      if (lane < firstLane || lane + n - 1 > lastLane) {  // a vector at an end of the lanes
        const auto lanesHere = hn::Add(laneOffsets, hn::Set(d16, static_cast<int16_t>(lane)));
        change = hn::IfThenElseZero(
            hn::And(hn::Gt(lanesHere, beforeFirst), hn::Lt(lanesHere, afterLast)), change);
      }
      hn::StoreU(hn::Add(hn::LoadU(d16, column + lane), change), d16, column + lane);
    }
  }
}

template <int kPlanes>
void UpdateColumnsOf(const ColumnSums& sums, int32_t width, int32_t minDisparity, int32_t count,
                     const RowPair* enter, const RowPair* leave) {
  if (enter != nullptr && leave != nullptr) {
    UpdateColumnsFor<kPlanes, true, true>(sums, width, minDisparity, count, enter, leave);
  } else if (enter != nullptr) {
    UpdateColumnsFor<kPlanes, true, false>(sums, width, minDisparity, count, enter, leave);
  } else if (leave != nullptr) {
    UpdateColumnsFor<kPlanes, false, true>(sums, width, minDisparity, count, enter, leave);
  }
}

void UpdateColumns(const ColumnSums& sums, int32_t width, int32_t minDisparity, int32_t count,
                   const RowPair* enter, const RowPair* leave) {
  const RowPair* any = enter != nullptr ? enter : leave;
  switch (any == nullptr ? 0 : any->censusPlanes) {
    case 0: return UpdateColumnsOf<0>(sums, width, minDisparity, count, enter, leave);
    case 1: return UpdateColumnsOf<1>(sums, width, minDisparity, count, enter, leave);
    case 2: return UpdateColumnsOf<2>(sums, width, minDisparity, count, enter, leave);
    default: return UpdateColumnsOf<3>(sums, width, minDisparity, count, enter, leave);
  }
}

// One step of the sweep at left pixel x: C(x, d) = C(x - 1, d) + V(x + r, d) - V(x - r - 1, d)
// for every lane, folded into the winner's key (when x is inside) and the right winners' keys.
// A key is C << kLaneBits | lane: its minimum is the smallest cost and, among equal costs, the
// smallest lane, in one Min.
struct StepKeys {
  int32_t winner;  // the smallest key of the step
  int32_t rival;   // the smallest key outside lanes winner -+ 1, when asked for (see below)
};

template <bool kWinner, bool kRight, bool kRival, class D32>
HWY_INLINE StepKeys StepColumn(D32 d32, const int16_t* entering, const int16_t* leaving,
                               int32_t lanes, int32_t* cost, int32_t* rightKey) {
  const hn::Rebind<int16_t, D32> d16;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const auto laneOffsets = hn::Iota(d32, 0);
  auto best = hn::Set(d32, std::numeric_limits<int32_t>::max());
  auto second = best;  // per vector lane: the second smallest key of the lanes it holds
  for (int32_t lane = 0; lane < lanes; lane += n) {
    const auto change = hn::Sub(hn::PromoteTo(d32, hn::LoadU(d16, entering + lane)),
                                hn::PromoteTo(d32, hn::LoadU(d16, leaving + lane)));
    const auto c = hn::Add(hn::LoadU(d32, cost + lane), change);
    hn::StoreU(c, d32, cost + lane);
    if (kWinner || kRight) {
      const auto key = hn::Or(hn::ShiftLeft<kLaneBits>(c), hn::Add(laneOffsets, hn::Set(d32, lane)));
      if (kRival) second = hn::Min(second, hn::Max(best, key));
      if (kWinner) best = hn::Min(best, key);
      // Lane i is the right pixel x - dmin - i. Its keys hold the lane, so the smallest d
      // wins among equal costs whatever the order of the calls.
      if (kRight) hn::StoreU(hn::Min(key, hn::LoadU(d32, rightKey + lane)), d32, rightKey + lane);
    }
  }
  if (!kWinner) return {0, 0};
  const int32_t winner = hn::GetLane(hn::MinOfLanes(d32, best));
  if (!kRival) return {winner, 0};
  // With 3 or more vector lanes, the lanes winner - 1, winner, winner + 1 sit in different
  // vector lanes, so where the smallest key of a vector lane is one of them, the second
  // smallest is not. A pad lane's key may come out when no real lane is left: the caller
  // tells by its lane.
  constexpr int32_t kLaneMask = (1 << kLaneBits) - 1;
  const auto winnerLane = hn::Set(d32, winner & kLaneMask);
  const auto bestLane = hn::And(best, hn::Set(d32, kLaneMask));
  const auto near = hn::And(hn::Gt(bestLane, hn::Sub(winnerLane, hn::Set(d32, 2))),
                            hn::Lt(bestLane, hn::Add(winnerLane, hn::Set(d32, 2))));
  return {winner, hn::GetLane(hn::MinOfLanes(d32, hn::IfThenElse(near, second, best)))};
}

// The best cost outside lanes winner - 1 .. winner + 1 (pad lanes excluded too).
template <class D32>
HWY_INLINE int32_t RivalCost(D32 d32, const int32_t* cost, int32_t lanes, int32_t count,
                             int32_t winner) {
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const auto laneOffsets = hn::Iota(d32, 0);
  const auto noRival = hn::Set(d32, kNoRival);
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
  return hn::GetLane(hn::MinOfLanes(d32, rival));
}

// Keeps pixel x's costs in the stage; after every kSliceTile pixels (and the last) writes
// them out disparity by disparity.
inline void StageForSlice(const int32_t* cost, int32_t count, int32_t width, int32_t x,
                          const SweepOutput& out) {
  const int32_t slot = (x - 1) % kSliceTile;
  std::copy_n(cost, count, out.stage + int64_t{slot} * count);
  if (slot + 1 < kSliceTile && x < width) return;
  const int32_t firstX = x - slot;
  for (int32_t i = 0; i < count; ++i) {
    int32_t* row = out.slice + int64_t{i} * width + (firstX - 1);
    for (int32_t k = 0; k <= slot; ++k) row[k] = out.stage[int64_t{k} * count + i];
  }
}

// The sweep of the plain rule (the winner, and its neighbours' costs for the subpixel rule)
// in 16 bits: twice the lanes per vector of the keyed sweep below. Exact for r <= 4: a real
// lane's C is at most (2r+1)^2 x 768 = 62,208 < 2^16 (census: 81 x 48), and the running sum
// C(x) = C(x - 1) + V(x + r) - V(x - r - 1) is formed modulo 2^16, so it comes out exact
// whatever it passes through. A pad lane's C (up to 81 x 16383) wraps and is never read.
// Every real C is below 0xFFFF, which stands for "none yet" and, as a rival, for none.
// kRival: each vector lane also keeps the second smallest C of the lanes it holds. With 3 or
// more vector lanes, lanes winner - 1 .. winner + 1 sit in different vector lanes, so where a
// vector lane's smallest is one of them its second smallest is not: the rival is the least of
// every vector lane's smallest, or second smallest where the smallest lies beside the winner.
template <bool kRival>
void SweepRowNarrow(const ColumnSums& sums, int32_t radius, int32_t width, int32_t count,
                    const SweepOutput& out) {
  const hn::ScalableTag<uint16_t> d;
  const hn::RebindToSigned<decltype(d)> di;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d));
  const int32_t lanes = sums.lanes;  // at most 1024 (see kLaneBits)
  const auto columnAt = [&](int32_t x) {
    return sums.columns + int64_t{x - sums.firstColumn} * lanes;
  };
  const auto never = hn::Set(d, uint16_t{0xFFFF});
  const auto countVec = hn::Set(d, static_cast<uint16_t>(count));
  HWY_ALIGN uint16_t cost[1 << kLaneBits];
  for (int32_t lane = 0; lane < lanes; lane += n) {
    auto sum = hn::Zero(d);
    for (int32_t x = -radius; x <= radius; ++x) {
      sum = hn::Add(sum, hn::BitCast(d, hn::LoadU(di, columnAt(x) + lane)));
    }
    hn::Store(sum, d, cost + lane);
  }
  for (int32_t x = 1; x <= width; ++x) {
    const int16_t* entering = columnAt(x + radius);
    const int16_t* leaving = columnAt(x - radius - 1);
    auto best = never;
    auto second = never;
    auto bestLane = hn::Zero(d);
    for (int32_t lane = 0; lane < lanes; lane += n) {
      // V lies in 0..16383: the change fits int16.
      const auto change = hn::Sub(hn::LoadU(di, entering + lane), hn::LoadU(di, leaving + lane));
      const auto c = hn::Add(hn::Load(d, cost + lane), hn::BitCast(d, change));
      hn::Store(c, d, cost + lane);
      const auto index = hn::Add(hn::Iota(d, 0), hn::Set(d, static_cast<uint16_t>(lane)));
      const auto value = hn::IfThenElse(hn::Lt(index, countVec), c, never);
      if constexpr (kRival) second = hn::Min(second, hn::Max(best, value));
      // Strictly below: each vector lane keeps its first (smallest) lane among equal costs.
      const auto below = hn::Lt(value, best);
      best = hn::IfThenElse(below, value, best);
      bestLane = hn::IfThenElse(below, index, bestLane);
    }
    const uint16_t least = SmallestLane(d, best);
    const int32_t winner = SmallestLane(d, hn::IfThenElse(hn::Eq(best, hn::Set(d, least)), bestLane, never));
    const int32_t at = x - 1;
    out.winnerLane[at] = winner;
    out.winnerCost[at] = least;
    if constexpr (kRival) {
      // Lane indices stay below 1024: as int16, winner - 2 and winner + 2 compare as numbers.
      const auto laneOf = hn::BitCast(di, bestLane);
      const auto beside = hn::And(hn::Gt(laneOf, hn::Set(di, static_cast<int16_t>(winner - 2))),
                                  hn::Lt(laneOf, hn::Set(di, static_cast<int16_t>(winner + 2))));
      const uint16_t rival = SmallestLane(d, hn::IfThenElse(hn::RebindMask(d, beside), second, best));
      out.rivalCost[at] = rival == 0xFFFF ? kNoRival : int32_t{rival};
    }
    if (out.minusCost != nullptr) {
      out.minusCost[at] = winner > 0 ? cost[winner - 1] : 0;
      out.plusCost[at] = winner + 1 < count ? cost[winner + 1] : 0;
    }
  }
}

void SweepRow(const ColumnSums& sums, int32_t radius, int32_t width, int32_t count,
              int32_t firstX, int32_t lastX, int32_t* cost, const SweepOutput& out) {
  if (radius <= 4 && out.rightKey == nullptr && out.slice == nullptr && firstX == 1 && lastX == width) {
    if (out.rivalCost == nullptr) return SweepRowNarrow<false>(sums, radius, width, count, out);
    if (hn::Lanes(hn::ScalableTag<uint16_t>()) >= 3) return SweepRowNarrow<true>(sums, radius, width, count, out);
  }
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<int16_t, decltype(d32)> d16;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const int32_t lanes = sums.lanes;
  const auto columnAt = [&](int32_t x) {
    return sums.columns + int64_t{x - sums.firstColumn} * lanes;
  };

  // C(firstX - 1, d), from which the sweep adds one column and drops one per step.
  for (int32_t lane = 0; lane < lanes; lane += n) {
    auto sum = hn::Zero(d32);
    for (int32_t x = firstX - 1 - radius; x <= firstX - 1 + radius; ++x) {
      sum = hn::Add(sum, hn::PromoteTo(d32, hn::LoadU(d16, columnAt(x) + lane)));
    }
    hn::StoreU(sum, d32, cost + lane);
  }

  constexpr int32_t kLaneMask = (1 << kLaneBits) - 1;
  for (int32_t x = firstX; x <= lastX; ++x) {
    const int16_t* entering = columnAt(x + radius);
    const int16_t* leaving = columnAt(x - radius - 1);
    int32_t* rightKey = out.rightKey != nullptr ? out.rightKey + (lastX - x) : nullptr;
    if (x < 1 || x > width) {  // only the right winners need these left pixels
      StepColumn<false, true, false>(d32, entering, leaving, lanes, cost, rightKey);
      continue;
    }
    const bool right = rightKey != nullptr;
    const bool rival = out.rivalCost != nullptr && n >= 3;
    StepKeys keys;
    if (right && rival) {
      keys = StepColumn<true, true, true>(d32, entering, leaving, lanes, cost, rightKey);
    } else if (right) {
      keys = StepColumn<true, true, false>(d32, entering, leaving, lanes, cost, rightKey);
    } else if (rival) {
      keys = StepColumn<true, false, true>(d32, entering, leaving, lanes, cost, nullptr);
    } else {
      keys = StepColumn<true, false, false>(d32, entering, leaving, lanes, cost, nullptr);
    }
    const int32_t winner = keys.winner & kLaneMask;
    const int32_t at = x - 1;
    out.winnerLane[at] = winner;
    out.winnerCost[at] = keys.winner >> kLaneBits;
    if (rival) {
      out.rivalCost[at] = (keys.rival & kLaneMask) < count ? keys.rival >> kLaneBits : kNoRival;
    } else if (out.rivalCost != nullptr) {
      out.rivalCost[at] = RivalCost(d32, cost, lanes, count, winner);
    }
    if (out.minusCost != nullptr) {
      out.minusCost[at] = winner > 0 ? cost[winner - 1] : 0;
      out.plusCost[at] = winner + 1 < count ? cost[winner + 1] : 0;
    }
    if (out.slice != nullptr) StageForSlice(cost, count, width, x, out);
  }
}

// The running sum of SweepRow without its winners, every pixel's costs stored.
template <typename T>
void SweepCostsTo(const ColumnSums& sums, int32_t radius, int32_t width, T* costs) {
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<int16_t, decltype(d32)> d16;
  const hn::Rebind<T, decltype(d32)> dOut;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const int32_t lanes = sums.lanes;  // at most 1024 (see kLaneBits)
  const auto columnAt = [&](int32_t x) {
    return sums.columns + int64_t{x - sums.firstColumn} * lanes;
  };
  HWY_ALIGN int32_t cost[1 << kLaneBits];
  for (int32_t lane = 0; lane < lanes; lane += n) {
    auto sum = hn::Zero(d32);
    for (int32_t x = -radius; x <= radius; ++x) {
      sum = hn::Add(sum, hn::PromoteTo(d32, hn::LoadU(d16, columnAt(x) + lane)));
    }
    hn::Store(sum, d32, cost + lane);
  }
  for (int32_t x = 1; x <= width; ++x) {
    const int16_t* entering = columnAt(x + radius);
    const int16_t* leaving = columnAt(x - radius - 1);
    T* out = costs + int64_t{x - 1} * lanes;
    for (int32_t lane = 0; lane < lanes; lane += n) {
      const auto sum = hn::Add(hn::Load(d32, cost + lane),
                               hn::Sub(hn::PromoteTo(d32, hn::LoadU(d16, entering + lane)),
                                       hn::PromoteTo(d32, hn::LoadU(d16, leaving + lane))));
      hn::Store(sum, d32, cost + lane);
      if constexpr (sizeof(T) == 2) {
        hn::StoreU(hn::DemoteTo(dOut, sum), dOut, out + lane);  // saturates
      } else {
        hn::StoreU(hn::BitCast(dOut, sum), dOut, out + lane);
      }
    }
  }
}

// C(x, d) = e(x, d) straight from one row: the census cost at radius 0, without column sums.
template <int kPlanes, typename T>
void CensusCostsFor(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                    int32_t lanes, int16_t outsidePixel, T* costs) {
  using Tag = hn::ScalableTag<int16_t>;
  const Tag d16;
  const hn::RebindToUnsigned<Tag> du16;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d16));
  const auto laneOffsets = hn::Iota(d16, 0);
  const auto outside = hn::Set(d16, outsidePixel);
  HWY_ALIGN int16_t wide[HWY_LANES(int16_t)];
  for (int32_t x = 1; x <= width; ++x) {
    const int32_t firstLane = std::max(0, x - width - minDisparity);
    const int32_t lastLane = std::min(count - 1, x - 1 - minDisparity);
    const int32_t rightBase = width - x + minDisparity;
    const auto beforeFirst = hn::Set(d16, static_cast<int16_t>(firstLane - 1));
    const auto afterLast = hn::Set(d16, static_cast<int16_t>(lastLane + 1));
    const LeftPixel<Tag> left = BroadcastLeft(d16, row, x - 1);
    const RightRows<Tag> right = RightRowsFrom(row, rightBase);
    T* out = costs + int64_t{x - 1} * lanes;
    for (int32_t lane = 0; lane < lanes; lane += n) {
      auto cost = outside;
      if (lane + n - 1 >= firstLane && lane <= lastLane) {
        const auto lanesHere = hn::Add(laneOffsets, hn::Set(d16, static_cast<int16_t>(lane)));
        cost = hn::IfThenElse(hn::And(hn::Gt(lanesHere, beforeFirst), hn::Lt(lanesHere, afterLast)),
                              PixelCosts<kPlanes>(d16, left, right, lane), outside);
      }
      if constexpr (sizeof(T) == 2) {
        hn::StoreU(hn::BitCast(du16, cost), du16, out + lane);
      } else {  // only with penalties too large for 16 bits: no need to be quick
        hn::Store(cost, d16, wide);
        std::copy_n(wide, n, out + lane);
      }
    }
  }
}

template <typename T>
void CensusCostsOf(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                   int32_t lanes, int16_t outsidePixel, T* costs) {
  switch (row.censusPlanes) {
    case 1: return CensusCostsFor<1>(row, width, minDisparity, count, lanes, outsidePixel, costs);
    case 2: return CensusCostsFor<2>(row, width, minDisparity, count, lanes, outsidePixel, costs);
    default: return CensusCostsFor<3>(row, width, minDisparity, count, lanes, outsidePixel, costs);
  }
}

void CensusCosts16(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                   int32_t lanes, int16_t outsidePixel, uint16_t* costs) {
  CensusCostsOf(row, width, minDisparity, count, lanes, outsidePixel, costs);
}

void CensusCosts32(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                   int32_t lanes, int16_t outsidePixel, uint32_t* costs) {
  CensusCostsOf(row, width, minDisparity, count, lanes, outsidePixel, costs);
}

void SweepCosts16(const ColumnSums& sums, int32_t radius, int32_t width, uint16_t* costs) {
  SweepCostsTo(sums, radius, width, costs);
}

void SweepCosts32(const ColumnSums& sums, int32_t radius, int32_t width, uint32_t* costs) {
  SweepCostsTo(sums, radius, width, costs);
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
HWY_EXPORT(SweepCosts16);
HWY_EXPORT(SweepCosts32);
HWY_EXPORT(CensusCosts16);
HWY_EXPORT(CensusCosts32);

void censusCosts(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                 int32_t lanes, int16_t outsidePixel, uint16_t* costs) {
  HWY_DYNAMIC_DISPATCH(CensusCosts16)(row, width, minDisparity, count, lanes, outsidePixel, costs);
}

void censusCosts(const RowPair& row, int32_t width, int32_t minDisparity, int32_t count,
                 int32_t lanes, int16_t outsidePixel, uint32_t* costs) {
  HWY_DYNAMIC_DISPATCH(CensusCosts32)(row, width, minDisparity, count, lanes, outsidePixel, costs);
}

void sweepCosts(const ColumnSums& sums, int32_t radius, int32_t width, uint16_t* costs) {
  HWY_DYNAMIC_DISPATCH(SweepCosts16)(sums, radius, width, costs);
}

void sweepCosts(const ColumnSums& sums, int32_t radius, int32_t width, uint32_t* costs) {
  HWY_DYNAMIC_DISPATCH(SweepCosts32)(sums, radius, width, costs);
}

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
