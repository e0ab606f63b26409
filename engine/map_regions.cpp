#include "engine/map_regions.h"

namespace stereoprobe::engine {

MapRegions mapRegionsOf(const FrameSums& left, const DisparityResult& map, const MatchParams& params,
                        const GroundTruth& truth, const OcclusionMask* mask, const RegionRules& rules,
                        HolesMode holes) {
  MapRegions figures;
  figures.regions = regionMapOf(truth, mask, left, rules);
  const DecisionCosts costs = decisionCostsOf(map, params);
  figures.causes = causesOf(map.disparity, truth, figures.regions, costs, rules, holes);
  figures.report = regionReportOf(figures.regions, figures.causes);
  for (int32_t kind = 0; kind < kConfidenceCount; ++kind) {
    figures.sparsification[size_t(kind)] =
        sparsificationOf(static_cast<Confidence>(kind), map.disparity, truth, costs, rules.badThreshold);
  }
  return figures;
}

}  // namespace stereoprobe::engine
