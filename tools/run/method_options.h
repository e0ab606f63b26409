#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/disparity.h"
#include "engine/regions.h"
#include "engine/scores.h"

// The options that choose the method and how its map is scored, read alike by every program
// that runs the engine over frames (stereoprobe-disparity, stereoprobe-eval).
namespace stereoprobe::tools {

using Arguments = std::vector<std::string>;

struct Method {
  engine::MatchParams params;  // the defaults: radius 4, range 0..63, SAD, box, no checks
  engine::HolesMode holes = engine::HolesMode::Bad;
  bool regions = false;               // --regions: scores by region, causes, sparsification
  engine::RegionRules regionRules;    // their numbers (--bad-threshold, ...)
  std::set<std::string> given;  // the method options given, by name ("--radius")
  Arguments arguments;          // the method options as given, names and values in order
};

// When arguments[at] names a method option: reads it and its values into method and gives the
// arguments it took (1 + its values), or a problem ("--radius needs an integer, not \"x\"",
// "--radius is given twice"). nullopt when arguments[at] is no method option.
struct MethodReading {
  size_t taken = 0;
  std::string problem;  // empty when read
};
std::optional<MethodReading> readMethodOption(const Arguments& arguments, size_t at, Method& method);

// The method the arguments name, each read as readMethodOption reads it; else the problem of
// the first that does not read, or "unknown option --x" for one that is no method option.
struct MethodRead {
  Method method;
  std::string problem;  // empty when read
};
MethodRead methodOf(const Arguments& arguments);

// Whether two methods make the same maps and scores, however their options were written: the
// same engine parameters once the semi-global penalties are filled in with the defaults a run
// would use, the same holes mode, the largest disparity given in both (with one value) or
// in neither (each scene's ndisp then sets it), and the same region rules where both score by
// region (a table without regions joins one with them: its scenes have no regions' figures).
bool sameMethod(const Method& a, const Method& b);

// The combinations no single method option can judge, then the engine's own limits; "" when
// none. With rangeFromData the largest disparity, unless given, is left to be judged once a
// calibration has set it.
std::string methodProblem(const Method& method, bool rangeFromData = false);

// The region rules' own problems: a number out of its range, or a rule given without --regions
// or causesAsked (a picture of the causes), "--ambiguity needs " + needs. "" when none.
std::string regionProblem(const Method& method, bool causesAsked = false, const char* needs = "--regions");

// A calibration's ndisp sets the largest disparity only when --max-disparity was not given:
// what the user typed wins.
bool maxDisparityGiven(const Method& method);

// An integer option's value into target; "" when it reads, else what is wrong.
std::string integerInto(const std::string& name, const std::string& text, int32_t& target);

// The help lines of the method options, as both programs print them; then the region options'.
extern const char* const kMethodHelp;
extern const char* const kRegionHelp;

}  // namespace stereoprobe::tools
