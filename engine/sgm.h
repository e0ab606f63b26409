#pragma once

#include <atomic>
#include <cstdint>
#include <variant>

#include "engine/cost_curve.h"
#include "engine/disparity.h"
#include "engine/snapshot.h"

// Semi-global aggregation over the whole frame. Two passes carry half of the paths each: the
// upward pass visits rows 1..H with the paths that come from the row below and the one from
// the left, the downward pass rows H..1 with the others (see sgm_pass.h). Each pass computes
// the cost rows it needs itself (the box-sum machinery, SAD or census) and keeps only a few
// rows of L. No volume of sums is kept: the rows go in segments, each pass saves its state at
// the start of its segments, and a segment's sums of one pass are made again from there when
// the other pass comes to decide it (see sgm.cpp). On two or more threads the passes run side
// by side and meet where both have come equally far.
namespace stereoprobe::engine::detail {

// The map, as computeDisparity promises, for an aggregation other than the box. Parameters are
// valid. At most two threads work (one per pass); threads 0 = both when the process may use
// two cores. The memory it takes is sgmMemoryNeed's: no run within the frame limits needs a
// volume of sums any more, the largest (2048 x 1536, 1024 disparities, SAD at radius 10, 32-bit
// sums) some 1.8 GiB, the defaults on 1282 x 1110 with 160 disparities some 0.1 GiB.
Outcome computeSgm(const StereoSnapshot& frames, const MatchParams& params, const Extras& extras,
                   const ProgressCallback& progress, const std::atomic<bool>* stop, int32_t threads);

// S over row y (1..H) of the frame, every X and d, and each X's winner; as above, for valid
// parameters with semi-global aggregation.
std::variant<CostSlice, EngineError> sgmSlice(const StereoSnapshot& frames, int32_t y,
                                              const MatchParams& params,
                                              const ProgressCallback& progress,
                                              const std::atomic<bool>* stop, int32_t threads);

// A map of width x height with no estimate anywhere and the extras asked for, zero; its large
// arrays on transparent huge pages (see core/page_memory.h). With threads > 1 the arrays are
// mapped and filled two at a time: a frame's worth each, they cost milliseconds apiece, and a
// fresh process most of that in the system's first touch of their pages.
DisparityResult emptyResult(int32_t width, int32_t height, const Extras& extras, int32_t threads = 1);

// The largest cost C can take: every window pixel at the outside cost.
int64_t largestCost(const MatchParams& params);

// Whether the aggregation of params runs in 16 bits: P (Cmax + P2) <= 65535 (see sgm_kernel.h).
bool sgmFitsIn16Bits(const MatchParams& params);

// Whether the aggregation of params keeps its rows of L in 8 bits: 16-bit sums and
// Cmax + 2 P2 <= 255 (see sgm_kernel.h).
bool sgmRowsFitIn8Bits(const MatchParams& params);

// The bytes a map with params over width x height holds at its peak, besides the frames: the
// saved pass states, a segment's sums per thread, the census codes, the map and the passes.
int64_t sgmMemoryNeed(const MatchParams& params, int32_t width, int32_t height);

}  // namespace stereoprobe::engine::detail
