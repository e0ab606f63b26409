#pragma once

#include <array>
#include <vector>

#include "engine/confidence.h"
#include "engine/disparity.h"
#include "engine/regions.h"
#include "engine/scores.h"

namespace stereoprobe::engine {

// Everything the regions say of one map against its truth: what the window shows and the
// command-line tools print, from one call so that they agree.
struct MapRegions {
  RegionMap regions;           // the truth's and the frame's regions, per pixel
  std::vector<Cause> causes;   // per pixel
  RegionReport report;         // the regions' counts and the causes'
  std::array<Sparsification, kConfidenceCount> sparsification;  // by Confidence
};

// The map must hold regionExtras() and be of the truth's size, the frame's sums too (throws
// std::invalid_argument otherwise). Holes count as
// causesOf takes them; the sparsification reads the map's own estimates, before any filling.
MapRegions mapRegionsOf(const FrameSums& left, const DisparityResult& map, const GroundTruth& truth,
                        const OcclusionMask* mask, const RegionRules& rules, HolesMode holes);

}  // namespace stereoprobe::engine
