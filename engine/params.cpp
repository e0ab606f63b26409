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
  return std::nullopt;
}

}  // namespace stereoprobe::engine
