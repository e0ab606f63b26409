#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/disparity.h"
#include "engine/map_regions.h"
#include "engine/rectification.h"
#include "engine/scores.h"

namespace stereoprobe::tools {

struct RunFacts {
  int32_t width = 0;          // pixels
  int32_t height = 0;         // pixels
  engine::MatchParams params;
  double validPercent = 0;    // of all pixels, those with an estimate
  double milliseconds = 0;    // the computation alone, without reading or writing files
};

// What a run may report besides its map and scores.
struct ReportExtras {
  std::optional<engine::Scores> nonOccluded;  // over the non-occluded known pixels (a mask)
  std::optional<engine::RectificationReport> rectification;
  std::optional<double> calibrationDyavg;     // pixels, as the calibration states them
  std::optional<double> calibrationDymax;
  const engine::MapRegions* regions = nullptr;  // the run's, when asked for; it outlives the report
  double badThreshold = 2;                      // T of the regions' scores
};

// Percent of the map's values that are estimates (finite); NaN for an empty map.
double validPercent(std::span<const float> map);

// One JSON object and a line feed: the size, radius and range, then the method (cost, census
// radius for census, aggregation, and the penalties SGM uses or would use, defaults filled in).
// Scores follow only when there are any. Percentages and
// scores are written with 17 significant digits, so that they read back as the very doubles
// they were; a score over no pixels (NaN) is null. ms has three decimals. Then, when present,
// "nonocc": {the same scores and known_pixels over the non-occluded pixels}, the
// rectification figures "dy_median", "dy_mean_abs", "dy_ge1_percent", "dy_points", and the
// regions: "regions": {"all": {"pixels": N, "bad_2": P}, "nonocc": ..., "occluded": ...,
// "textureless": ..., "discontinuity": ...}, "causes": {"occluded": N, ..., "other": N},
// "sparsification": {"ratio": {"auc": A, "auc_optimal": A*, "curve": [20 percents]}, "cost":
// ..., "curvature": ...}.
std::string jsonRegions(const engine::MapRegions& regions, double badThreshold);
std::string jsonReport(const RunFacts& facts, const std::optional<engine::Scores>& scores,
                       const ReportExtras& extras = {});

// A few lines for a person, two decimals.
std::string summaryText(const RunFacts& facts, const std::optional<engine::Scores>& scores,
                        engine::HolesMode holes, const ReportExtras& extras = {});

// The scores as JSON members: "\"bad_0.5\": ..., ..., \"known_pixels\": N".
std::string jsonScores(const engine::Scores& scores);

// A number as JSON: 17 significant digits (it reads back as the same double), null if not finite.
std::string jsonNumber(double value);

// "d<TAB>C\n" for d = minDisparity, minDisparity + 1, ...
std::string costCurveText(std::span<const int32_t> curve, int32_t minDisparity);
// "d<TAB>C<TAB>S\n" with the aggregated curve beside the raw one (as above when it is empty).
std::string costCurveText(std::span<const int32_t> curve, std::span<const int32_t> aggregated,
                          int32_t minDisparity);

}  // namespace stereoprobe::tools
