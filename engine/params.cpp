/*
 * Checks match parameters and works out their path penalties. paramsProblem tests one rule after
 * another and returns the text of the first that fails, or nullopt when all hold. It reads the
 * penalties through penaltiesOf, which takes defaultPenalties for a value left unset, so given and
 * default values pass the same checks.
 */
#include <algorithm>
#include <string>

#include "engine/disparity.h"

namespace stereoprobe::engine {

std::optional<std::string> paramsProblem(const MatchParams& params) {
  const auto text = [](int64_t value) { return std::to_string(value); };
  if (params.radius < 0 || params.radius > 10) {
    return "radius " + text(params.radius) + " is outside 0..10";
  }
  if (params.minDisparity < -kMaxAbsDisparity || params.minDisparity > kMaxAbsDisparity) {
    return "minimum disparity " + text(params.minDisparity) + " is outside -2047..2047";
  }
  if (params.maxDisparity < -kMaxAbsDisparity || params.maxDisparity > kMaxAbsDisparity) {
    return "maximum disparity " + text(params.maxDisparity) + " is outside -2047..2047";
  }
  if (params.minDisparity > params.maxDisparity) {
    return "minimum disparity " + text(params.minDisparity) + " is above the maximum " +
           text(params.maxDisparity);
  }
  // Both ends count: 0..1023 has 1024 disparities, 0..1024 has 1025.
  const int64_t count = int64_t{params.maxDisparity} - params.minDisparity + 1;
  if (count > kMaxDisparityCount) {
    return "the range " + text(params.minDisparity) + ".." + text(params.maxDisparity) + " has " +
           text(count) + " disparities, more than 1024";
  }
  if (params.uniquenessPercent && (*params.uniquenessPercent < 0 || *params.uniquenessPercent > 100)) {
    return "uniqueness " + text(*params.uniquenessPercent) + "% is outside 0..100";
  }
  if (params.leftRightTolerance && *params.leftRightTolerance < 0) {
    return "left-right tolerance " + text(*params.leftRightTolerance) + " is negative";
  }
  if (params.censusRadius < 1 || params.censusRadius > 3) {
    return "census radius " + text(params.censusRadius) + " is outside 1..3";
  }
  // Defaults are filled in first: with SAD at radius 0 they are 16 and 128, so P1 = 200 with P2
  // unset is refused as P2 128 below P1 200.
  const Penalties penalties = penaltiesOf(params);
  if (penalties.p1 < 0) return "P1 " + text(penalties.p1) + " is negative";
  if (penalties.p2 > kMaxPenalty) {
    return "P2 " + text(penalties.p2) + " is above " + text(kMaxPenalty);
  }
  if (penalties.p2 < penalties.p1) {
    return "P2 " + text(penalties.p2) + " is below P1 " + text(penalties.p1);
  }
  return std::nullopt;
}

Penalties defaultPenalties(CostKind cost, int32_t radius, int32_t censusRadius) {
  // The clamps bound the products for any argument: at most 8 * 48 * 441 = 169344 before the
  // division.
  const int32_t side = 2 * std::clamp(radius, 0, 10) + 1;
  const int32_t area = side * side;
  if (cost == CostKind::Sad) return {16 * area, 128 * area};
  const int32_t c = std::clamp(censusRadius, 1, 3);
  const int32_t bits = (2 * c + 1) * (2 * c + 1) - 1;
  // Each product is divided last, so P2 need not be exactly 8 * P1: 8 bits and area 1 give 8 / 3 =
  // 2 and 64 / 3 = 21.
  return {bits * area / 3, 8 * bits * area / 3};
}

Penalties penaltiesOf(const MatchParams& params) {
  const Penalties defaults = defaultPenalties(params.cost, params.radius, params.censusRadius);
  return {params.p1.value_or(defaults.p1), params.p2.value_or(defaults.p2)};
}

int32_t pathCount(Aggregation aggregation) {
  switch (aggregation) {
    case Aggregation::Box: return 0;
    case Aggregation::Sgm4: return 4;
    case Aggregation::Sgm8: return 8;
  }
  return 0;
}

}  // namespace stereoprobe::engine
