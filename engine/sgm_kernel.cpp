#include "engine/sgm_kernel.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/decision.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/sgm_kernel.cpp"
#include <hwy/foreach_target.h>  // re-includes this file once per target

#include <hwy/cache_control.h>
#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace stereoprobe::engine::detail {
namespace HWY_NAMESPACE {

namespace hn = hwy::HWY_NAMESPACE;

#include "engine/smallest_lane-inl.h"

template <typename T>
constexpr T sentinelOf() {
  if constexpr (sizeof(T) == 2) {
    return kSentinel16;
  } else {
    return kSentinel32;
  }
}

// The first lane of the smallest S of a pixel, gathered vector by vector as its S comes out
// (in T: every lane index fits, and S as unsigned T keeps its order). kRival: each vector lane
// also keeps the second smallest S of the lanes it holds, for the best S outside winner -+ 1
// (see rival).
template <typename T, bool kRival = false>
class WinnerSearch {
 public:
  using D = hn::ScalableTag<T>;

  explicit WinnerSearch(int32_t count)
      : m_count(hn::Set(D(), static_cast<T>(count))), m_best(hn::Set(D(), kNever)),
        m_second(m_best), m_bestLane(hn::Zero(D())) {}

  void add(hn::Vec<D> s, int32_t lane) {
    const D d;
    const auto index = hn::Add(hn::Iota(d, 0), hn::Set(d, static_cast<T>(lane)));
    // A pad lane counts as kNever; with 16-bit sums a real S may equal it, but then every real
    // S does (kNever is the largest T), and the smallest such lane is a real one.
    const auto value = hn::IfThenElse(hn::Lt(index, m_count), s, hn::Set(d, kNever));
    if constexpr (kRival) m_second = hn::Min(m_second, hn::Max(m_best, value));
    // Strictly below: each vector lane keeps its first (smallest) lane among equal sums.
    const auto below = hn::Lt(value, m_best);
    m_best = hn::IfThenElse(below, value, m_best);
    m_bestLane = hn::IfThenElse(below, index, m_bestLane);
  }

  T least() const { return SmallestLane(D(), m_best); }

  int32_t lane(T least) const {
    const D d;
    const auto atLeast = hn::Eq(m_best, hn::Set(d, least));
    return SmallestLane(d, hn::IfThenElse(atLeast, m_bestLane, hn::Set(d, kNever)));
  }

  // The smallest S outside lanes winner -+ 1, kNever when only pad lanes are left (the caller
  // tells that from a real S of kNever by the count). Needs 3 or more vector lanes: then lanes
  // winner - 1 .. winner + 1 sit in different vector lanes, so where a vector lane's smallest
  // is one of them, its second smallest is not. A vector lane that never saw a value below
  // kNever holds kNever in both, whatever lane it names.
  T rival(int32_t winner) const {
    static_assert(kRival);
    const D d;
    const hn::RebindToSigned<D> di;
    using TI = hn::TFromD<decltype(di)>;
    const auto laneOf = hn::BitCast(di, m_bestLane);
    const auto beside = hn::And(hn::Gt(laneOf, hn::Set(di, static_cast<TI>(winner - 2))),
                                hn::Lt(laneOf, hn::Set(di, static_cast<TI>(winner + 2))));
    return SmallestLane(d, hn::IfThenElse(hn::RebindMask(d, beside), m_second, m_best));
  }

 private:
  static constexpr T kNever = std::numeric_limits<T>::max();
  hn::Vec<D> m_count;
  hn::Vec<D> m_best;
  hn::Vec<D> m_second;
  hn::Vec<D> m_bestLane;
};

// Whether the winner search can give the rival: 3 or more vector lanes of T.
template <typename T>
bool RivalInSearch() {
  return hn::Lanes(hn::ScalableTag<T>()) >= 3;
}

// The rest of the readout of pixel x (X - 1) from its S and winner (see RowReadout).
// kDescending: X falls call by call, so for each right pixel d falls too and an equal S
// replaces the one kept.
// searched: the rival as the winner search gave it, when it did (see WinnerSearch::rival).
template <typename T, bool kDescending>
HWY_INLINE void ReadPixel(const RowReadout<T>& row, int32_t x, const T* sum, int32_t winner,
                          T least, std::optional<T> searched = std::nullopt) {
  row.winnerLane[x] = winner;
  row.winnerCost[x] = int32_t(least);
  if (row.minusCost != nullptr) {
    row.minusCost[x] = winner > 0 ? int32_t(sum[winner - 1]) : 0;
    row.plusCost[x] = winner + 1 < row.count ? int32_t(sum[winner + 1]) : 0;
  }
  if (row.rivalCost != nullptr && searched) {
    const int32_t near = std::min(row.count - 1, winner + 1) - std::max(0, winner - 1) + 1;
    row.rivalCost[x] = row.count > near ? int32_t(*searched) : std::numeric_limits<int32_t>::max();  // kNoRival
  } else if (row.rivalCost != nullptr) {
    const hn::ScalableTag<T> d;
    const int32_t n = static_cast<int32_t>(hn::Lanes(d));
    const T never = std::numeric_limits<T>::max();
    // Lanes winner - 1 .. winner + 1 and pad lanes are left out, as a 16-bit index (-1 and
    // count + 2 fit int16 too).
    const hn::RebindToSigned<decltype(d)> di;
    using TI = hn::TFromD<decltype(di)>;
    const auto belowNear = hn::Set(di, static_cast<TI>(winner - 2));
    const auto aboveNear = hn::Set(di, static_cast<TI>(winner + 2));
    const auto countVec = hn::Set(di, static_cast<TI>(row.count));
    auto rival = hn::Set(d, never);
    for (int32_t lane = 0; lane < row.lanes; lane += n) {
      const auto index = hn::Add(hn::Iota(di, 0), hn::Set(di, static_cast<TI>(lane)));
      const auto excluded = hn::Or(hn::And(hn::Gt(index, belowNear), hn::Lt(index, aboveNear)),
                                   hn::Not(hn::Lt(index, countVec)));
      rival = hn::Min(rival, hn::IfThenElse(hn::RebindMask(d, excluded), hn::Set(d, never),
                                            hn::LoadU(d, sum + lane)));
    }
    // A rival exists when some real lane lies outside winner -+ 1 (a 16-bit S may equal
    // `never` itself).
    const int32_t near = std::min(row.count - 1, winner + 1) - std::max(0, winner - 1) + 1;
    row.rivalCost[x] = row.count > near ? int32_t(SmallestLane(d, rival))
                                        : std::numeric_limits<int32_t>::max();  // kNoRival
  }
  if (row.rightBest == nullptr) return;
  const hn::ScalableTag<int32_t> d32;
  const hn::Rebind<T, decltype(d32)> dT;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d32));
  const auto never = hn::Set(d32, std::numeric_limits<int32_t>::max());
  const auto countVec = hn::Set(d32, row.count);
  int32_t* rightBest = row.rightBest + (row.width - 1 - x);
  int32_t* rightLane = row.rightLane + (row.width - 1 - x);
  for (int32_t lane = 0; lane < row.lanes; lane += n) {
    const auto index = hn::Add(hn::Iota(d32, 0), hn::Set(d32, lane));
    // S < 2^27 (see the header): as int32 it keeps its order.
    auto wide = hn::Zero(d32);
    if constexpr (sizeof(T) == 2) {
      wide = hn::PromoteTo(d32, hn::LoadU(dT, sum + lane));
    } else {
      wide = hn::BitCast(d32, hn::LoadU(dT, sum + lane));
    }
    const auto s = hn::IfThenElse(hn::Lt(index, countVec), wide, never);
    // Lane i is the right pixel X - dmin - i. With X rising, d rises for each right pixel
    // and "strictly below" keeps its smallest d; with X falling, "not above" does.
    const auto known = hn::LoadU(d32, rightBest + lane);
    const auto better = kDescending ? hn::And(hn::Not(hn::Gt(s, known)), hn::Lt(s, never))
                                    : hn::Lt(s, known);
    hn::StoreU(hn::IfThenElse(better, s, known), d32, rightBest + lane);
    hn::StoreU(hn::IfThenElse(better, index, hn::LoadU(d32, rightLane + lane)), d32,
               rightLane + lane);
  }
}

constexpr int32_t kPrefetchPixels = 6;

// C(X, d) of one pixel's lanes: from the cost row (kPlanes 0) or from the census codes. It keeps
// its own copy of what it reads of the row: the kernels store L through byte pointers, which
// may alias anything, so a field read through the row would be loaded again after every store.
template <typename T, int kPlanes>
class PixelCost {
 public:
  using D = hn::ScalableTag<T>;
  using V = hn::Vec<D>;

  explicit PixelCost(const PathRow<T>& row)
      : m_costs(row.cost), m_lanes(row.lanes), m_width(row.width), m_dmin(row.minDisparity),
        m_count(row.count), m_outside(hn::Set(D(), row.outsideCost)) {
    if constexpr (kPlanes > 0) {
      for (int k = 0; k < kPlanes; ++k) {
        m_leftCodes[k] = row.census->left[k];
        m_rightCodes[k] = reinterpret_cast<const T*>(row.census->rightReversed[k]);
      }
    }
  }

  void moveTo(int32_t x) {  // X - 1
    if constexpr (kPlanes == 0) {
      m_cost = m_costs + int64_t{x} * m_lanes;
    } else {
      // Lanes whose right pixel X - d lies in 1..width: d in X - width .. X - 1.
      m_firstLane = std::max(0, x + 1 - m_width - m_dmin);
      m_lastLane = std::min(m_count - 1, x - m_dmin);
      m_rightBase = m_width - (x + 1) + m_dmin;  // right pixel X - dmin - i at this + i
      for (int k = 0; k < kPlanes; ++k) {
        m_left[k] = hn::Set(D(), static_cast<T>(static_cast<uint16_t>(m_leftCodes[k][x])));
      }
    }
  }

  V at(int32_t lane) const {
    const D d;
    if constexpr (kPlanes == 0) {
      return hn::LoadU(d, m_cost + lane);
    } else {
      static_assert(sizeof(T) == 2, "the census cost is fused in 16 bits only");
      const int32_t n = static_cast<int32_t>(hn::Lanes(d));
      if (lane + n - 1 < m_firstLane || lane > m_lastLane) return m_outside;
      auto bits = hn::Zero(d);
      for (int k = 0; k < kPlanes; ++k) {
        const auto right = hn::LoadU(d, m_rightCodes[k] + m_rightBase + lane);
        bits = hn::Add(bits, hn::PopulationCount(hn::Xor(m_left[k], right)));
      }
      if (lane >= m_firstLane && lane + n - 1 <= m_lastLane) return bits;
      const hn::RebindToSigned<D> di;  // lane indices, -1 and count fit int16
      const auto index = hn::Add(hn::Iota(di, 0), hn::Set(di, static_cast<int16_t>(lane)));
      const auto inside = hn::And(hn::Gt(index, hn::Set(di, static_cast<int16_t>(m_firstLane - 1))),
                                  hn::Lt(index, hn::Set(di, static_cast<int16_t>(m_lastLane + 1))));
      return hn::IfThenElse(hn::RebindMask(d, inside), bits, m_outside);
    }
  }

 private:
  const T* m_costs;
  int32_t m_lanes;
  int32_t m_width;
  int32_t m_dmin;
  int32_t m_count;
  V m_outside;
  const int16_t* m_leftCodes[kPlanes > 0 ? kPlanes : 1] = {};
  const T* m_rightCodes[kPlanes > 0 ? kPlanes : 1] = {};
  const T* m_cost = nullptr;
  int32_t m_firstLane = 0;
  int32_t m_lastLane = -1;
  int32_t m_rightBase = 0;
  V m_left[kPlanes > 0 ? kPlanes : 1];
};

// Where pixel x (-1..width) lies in the row buffer of the path whose predecessor lies behind,
// on the pass's row r: block (x - step r) mod (width + 1) (see PathRow::rows). The shift is the
// row's; a pixel's slot is then found without a division.
class BehindSlots {
 public:
  BehindSlots(int32_t step, int32_t rowIndex, int32_t slots)
      : m_slots(slots), m_shift(((-step * (rowIndex % slots)) % slots + slots) % slots) {}
  int32_t of(int32_t x) const {
    const int32_t slot = x + m_shift;
    return slot >= m_slots ? slot - m_slots : (slot < 0 ? slot + m_slots : slot);
  }

 private:
  int32_t m_slots;
  int32_t m_shift;  // in 0..slots - 1
};

// L blocks of R elements, read and written as T vectors.
template <typename T, typename R>
struct RowStore {
  using D = hn::ScalableTag<T>;
  static hn::Vec<D> Load(const R* at) {
    if constexpr (sizeof(R) == sizeof(T)) {
      return hn::LoadU(D(), at);
    } else {
      return hn::PromoteTo(D(), hn::LoadU(hn::Rebind<R, D>(), at));
    }
  }
  // Exact: an R value (see PathRow::narrowRows).
  static void Store(hn::Vec<D> v, R* at) {
    if constexpr (sizeof(R) == sizeof(T)) {
      hn::StoreU(v, D(), at);
    } else {
      const hn::Rebind<R, D> dR;
      hn::StoreU(hn::TruncateTo(dR, v), dR, at);
    }
  }
};

// The row of every path of the pass: kPaths = 1 + verticals. Each vertical path's row buffer
// is updated in place: a lane vector's new L is stored only after the path's next vector's
// predecessors (lanes d - 1 .. d + n) have been loaded, so that every load sees the previous
// row's L.
// kSumIn, kReadout: whether the row has the other pass's sums and a readout, known when the
// kernel is compiled, so that the loop over the lanes tests neither (a pass that only carries its
// paths on, a replay that keeps its sums, a pass that decides its rows).
template <typename T, typename R, int kPaths, int kPlanes, bool kSumIn, bool kReadout, bool kRival = false>
void AggregateRowIn(const PathRow<T>& row) {
  const hn::ScalableTag<T> d;
  using V = hn::Vec<decltype(d)>;
  using Store = RowStore<T, R>;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d));
  const int32_t width = row.width;
  const int32_t lanes = row.lanes;
  const int32_t stride = row.guard + row.lanes;
  const int32_t slots = width + 1;
  const T sentinel = sizeof(R) == 1 ? T{kSentinel8} : sentinelOf<T>();
  const auto p1 = hn::Set(d, row.p1);
  const auto laneOffsets = hn::Iota(d, 0);
  const auto countVec = hn::Set(d, static_cast<T>(row.count));
  const R* zero = static_cast<const R*>(row.zero) + row.guard;
  R* const rows[3] = {static_cast<R*>(row.rows[0]), static_cast<R*>(row.rows[1]),
                      static_cast<R*>(row.rows[2])};
  R* const horizontal[2] = {static_cast<R*>(row.horizontal[0]), static_cast<R*>(row.horizontal[1])};
  constexpr int32_t kOffsets[3] = {0, -1, 1};  // the vertical paths' predecessors: X, X-1, X+1
  // The row's fields as locals (see PixelCost).
  const int32_t guard = row.guard;
  const int32_t count = row.count;
  const int32_t stepX = row.step;
  const bool firstRow = row.firstRow;
  const T p2 = row.p2;
  T* const blockMins[3] = {row.mins[0], row.mins[1], row.mins[2]};
  const T* const sumsIn = row.sumIn;
  T* const sumsOut = row.sumOut;
  T* const pixelSum = row.pixelSum;  // the readout's pixel, or the sum of a pixel not kept
  const RowReadout<T>* const readout = kReadout ? row.readout : nullptr;
  PixelCost<T, kPlanes> cost(row);

  const BehindSlots behindNow(stepX, row.rowIndex, slots);
  const BehindSlots behindBefore(stepX, row.rowIndex - 1, slots);
  const R* horizontalPrev = zero;
  T horizontalMin = 0;
  int32_t turn = 0;
  for (int32_t i = 0; i < width; ++i) {
    const int32_t x = stepX > 0 ? i : width - 1 - i;  // X - 1
    const R* prev[kPaths];
    R* next[kPaths];
    T mins[kPaths];
    int32_t slot[kPaths];
    prev[0] = horizontalPrev;
    mins[0] = horizontalMin;
    next[0] = horizontal[turn] + guard;
    for (int32_t k = 0; k + 1 < kPaths; ++k) {
      const int32_t from = x + kOffsets[k];
      const bool inside = !firstRow && from >= 0 && from < width;
      const bool behind = k == kBehindPath(stepX);
      // The predecessor's slot on the previous row; for the path from behind it is this
      // pixel's slot on this row.
      const int32_t fromSlot = behind ? behindBefore.of(from) : from;
      prev[k + 1] = inside ? rows[k] + int64_t{fromSlot} * stride + guard : zero;
      mins[k + 1] = inside ? blockMins[k][fromSlot] : T{0};
      slot[k + 1] = behind ? behindNow.of(x) : x;
      next[k + 1] = rows[k] + int64_t{slot[k + 1]} * stride + guard;
    }
    V mP2[kPaths], m[kPaths], least[kPaths], pending[kPaths];
    for (int32_t p = 0; p < kPaths; ++p) {
      m[p] = hn::Set(d, mins[p]);
      mP2[p] = hn::Set(d, static_cast<T>(mins[p] + p2));
      least[p] = hn::Set(d, sentinel);
      pending[p] = least[p];
    }
    cost.moveTo(x);
    WinnerSearch<T, kRival> winner(count);
    const T* sumIn = kSumIn ? sumsIn + int64_t{x} * lanes : nullptr;
    T* sumOut = kReadout || sumsOut == nullptr ? pixelSum : sumsOut + int64_t{x} * lanes;
    if constexpr (kSumIn) {
      // The stored sums come from memory, a pixel's block after another: ask for them a few
      // pixels ahead.
      const int32_t ahead = x + kPrefetchPixels * stepX;
      if (ahead >= 0 && ahead < width) {
        const T* at = sumsIn + int64_t{ahead} * lanes;
        for (int32_t b = 0; b < lanes * int32_t(sizeof(T)); b += 64) {
          hwy::Prefetch(reinterpret_cast<const uint8_t*>(at) + b);
        }
      }
    }
    for (int32_t lane = 0; lane < lanes; lane += n) {
      const auto c = cost.at(lane);
      const bool padded = lane + n > count;
      const auto real = hn::Lt(hn::Add(laneOffsets, hn::Set(d, static_cast<T>(lane))), countVec);
      auto sum = hn::Zero(d);
      for (int32_t p = 0; p < kPaths; ++p) {
        const R* from = prev[p] + lane;
        const auto below = Store::Load(from - 1);
        const auto same = Store::Load(from);
        const auto above = Store::Load(from + 1);
        if (lane > 0) Store::Store(pending[p], next[p] + lane - n);
        const auto step = hn::Add(hn::Min(below, above), p1);
        const auto best = hn::Min(hn::Min(same, step), mP2[p]);
        auto l = hn::Add(c, hn::Sub(best, m[p]));
        if (padded) l = hn::IfThenElse(real, l, hn::Set(d, sentinel));
        pending[p] = l;
        least[p] = hn::Min(least[p], l);
        sum = hn::Add(sum, l);
      }
      if constexpr (kSumIn) sum = hn::Add(sum, hn::LoadU(d, sumIn + lane));
      if constexpr (kReadout) winner.add(sum, lane);
      hn::StoreU(sum, d, sumOut + lane);
    }
    for (int32_t p = 0; p < kPaths; ++p) Store::Store(pending[p], next[p] + lanes - n);
    if constexpr (kReadout) {
      const T smallest = winner.least();
      const int32_t lane = winner.lane(smallest);
      std::optional<T> rival;
      if constexpr (kRival) rival = winner.rival(lane);
      if (stepX > 0) {
        ReadPixel<T, false>(*readout, x, pixelSum, lane, smallest, rival);
      } else {
        ReadPixel<T, true>(*readout, x, pixelSum, lane, smallest, rival);
      }
    }
    horizontalMin = SmallestLane(d, least[0]);
    horizontalPrev = next[0];
    turn ^= 1;
    for (int32_t k = 0; k + 1 < kPaths; ++k) {
      blockMins[k][slot[k + 1]] = SmallestLane(d, least[k + 1]);
    }
  }
}

template <typename T, typename R, int kPaths, int kPlanes>
void AggregateRowFor(const PathRow<T>& row) {
  const bool rival = row.readout != nullptr && row.readout->rivalCost != nullptr && RivalInSearch<T>();
  if (row.sumIn != nullptr) {
    if (rival) return AggregateRowIn<T, R, kPaths, kPlanes, true, true, true>(row);
    if (row.readout != nullptr) return AggregateRowIn<T, R, kPaths, kPlanes, true, true>(row);
    return AggregateRowIn<T, R, kPaths, kPlanes, true, false>(row);
  }
  if (rival) return AggregateRowIn<T, R, kPaths, kPlanes, false, true, true>(row);
  if (row.readout != nullptr) return AggregateRowIn<T, R, kPaths, kPlanes, false, true>(row);
  AggregateRowIn<T, R, kPaths, kPlanes, false, false>(row);
}

template <typename T, int kPlanes>
void AggregateRowWith(const PathRow<T>& row) {
  if constexpr (sizeof(T) == 2) {
    if (row.narrowRows) {
      if (row.verticals == 1) return AggregateRowFor<T, uint8_t, 2, kPlanes>(row);
      return AggregateRowFor<T, uint8_t, 4, kPlanes>(row);
    }
  }
  if (row.verticals == 1) {
    AggregateRowFor<T, T, 2, kPlanes>(row);
  } else {
    AggregateRowFor<T, T, 4, kPlanes>(row);
  }
}

template <typename T>
void AggregateRowOf(const PathRow<T>& row) {
  if constexpr (sizeof(T) == 2) {
    if (row.cost == nullptr) {
      switch (row.census->censusPlanes) {
        case 1: return AggregateRowWith<T, 1>(row);
        case 2: return AggregateRowWith<T, 2>(row);
        default: return AggregateRowWith<T, 3>(row);
      }
    }
  }
  AggregateRowWith<T, 0>(row);
}

void AggregateRow16(const PathRow<uint16_t>& row) { AggregateRowOf(row); }
void AggregateRow32(const PathRow<uint32_t>& row) { AggregateRowOf(row); }

template <typename T>
void ReadRowFor(const RowReadout<T>& row) {
  const hn::ScalableTag<T> d;
  const int32_t n = static_cast<int32_t>(hn::Lanes(d));
  for (int32_t x = 0; x < row.width; ++x) {
    const T* sum = row.sum + int64_t{x} * row.lanes;
    WinnerSearch<T> winner(row.count);
    for (int32_t lane = 0; lane < row.lanes; lane += n) winner.add(hn::LoadU(d, sum + lane), lane);
    const T least = winner.least();
    ReadPixel<T, false>(row, x, sum, winner.lane(least), least);
  }
}

void ReadRow16(const RowReadout<uint16_t>& row) { ReadRowFor(row); }
void ReadRow32(const RowReadout<uint32_t>& row) { ReadRowFor(row); }

int32_t SgmVectorLanes(int32_t bytes) {
  return static_cast<int32_t>(bytes == 2 ? hn::Lanes(hn::ScalableTag<uint16_t>())
                                         : hn::Lanes(hn::ScalableTag<uint32_t>()));
}

}  // namespace HWY_NAMESPACE
}  // namespace stereoprobe::engine::detail
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace stereoprobe::engine::detail {

static_assert(kNoRival == std::numeric_limits<int32_t>::max());

HWY_EXPORT(AggregateRow16);
HWY_EXPORT(AggregateRow32);
HWY_EXPORT(ReadRow16);
HWY_EXPORT(ReadRow32);
HWY_EXPORT(SgmVectorLanes);

void aggregateRow(const PathRow<uint16_t>& row) { HWY_DYNAMIC_DISPATCH(AggregateRow16)(row); }
void aggregateRow(const PathRow<uint32_t>& row) { HWY_DYNAMIC_DISPATCH(AggregateRow32)(row); }
void readRow(const RowReadout<uint16_t>& row) { HWY_DYNAMIC_DISPATCH(ReadRow16)(row); }
void readRow(const RowReadout<uint32_t>& row) { HWY_DYNAMIC_DISPATCH(ReadRow32)(row); }
int32_t sgmVectorLanes(int32_t bytes) { return HWY_DYNAMIC_DISPATCH(SgmVectorLanes)(bytes); }

}  // namespace stereoprobe::engine::detail
#endif  // HWY_ONCE
