#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/disparity.h"
#include "engine/scores.h"

namespace stereoprobe::tools {

struct RunFacts {
  int32_t width = 0;          // pixels
  int32_t height = 0;         // pixels
  engine::MatchParams params;
  double validPercent = 0;    // of all pixels, those with an estimate
  double milliseconds = 0;    // the computation alone, without reading or writing files
};

// Percent of the map's values that are estimates (finite); NaN for an empty map.
double validPercent(std::span<const float> map);

// One JSON object and a line feed: the size, radius and range, then the method (cost, census
// radius for census, aggregation, and the penalties SGM uses or would use, defaults filled in).
// Scores follow only when there are any. Percentages and
// scores are written with 17 significant digits, so that they read back as the very doubles
// they were; a score over no pixels (NaN) is null. ms has three decimals.
std::string jsonReport(const RunFacts& facts, const std::optional<engine::Scores>& scores);

// A few lines for a person, two decimals.
std::string summaryText(const RunFacts& facts, const std::optional<engine::Scores>& scores,
                        engine::HolesMode holes);

// "d<TAB>C\n" for d = minDisparity, minDisparity + 1, ...
std::string costCurveText(std::span<const int32_t> curve, int32_t minDisparity);
// "d<TAB>C<TAB>S\n" with the aggregated curve beside the raw one (as above when it is empty).
std::string costCurveText(std::span<const int32_t> curve, std::span<const int32_t> aggregated,
                          int32_t minDisparity);

}  // namespace stereoprobe::tools
