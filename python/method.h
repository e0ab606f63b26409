#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/disparity.h"
#include "engine/scores.h"

namespace stereoprobe::python {

// The method's keyword arguments as Python passes them; their defaults are MatchParams'.
struct MethodArguments {
  int32_t minDisparity = 0;
  int32_t maxDisparity = 0;
  int32_t radius = 0;
  std::string cost;
  int32_t censusRadius = 0;
  std::string aggregation;
  std::optional<int32_t> p1;
  std::optional<int32_t> p2;
  std::optional<int32_t> uniqueness;
  std::optional<int32_t> lrCheck;
  bool subpixel = false;
};

// The parameters the same options give stereoprobe-disparity, read and judged by the command
// line's own code, so that a refusal is a ValueError with the reason it prints
// ("--census-radius needs --cost census", "radius 11 is outside 0..10"). A census radius equal
// to the default counts as not given: a keyword's default cannot be told from the same value
// passed.
engine::MatchParams matchParamsOf(const MethodArguments& arguments);

// The holes mode a word names, or a ValueError with the command line's reason.
engine::HolesMode holesModeOf(const std::string& word);

}  // namespace stereoprobe::python
