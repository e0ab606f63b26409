/*
 * Reads the matching method's options from command-line words into a Method and judges whether
 * they fit together. readMethodOption takes one option at a position through a table of readers;
 * methodOf runs it over a whole list. Readers judge one value at a time, so methodProblem and
 * regionProblem have to be called after the last option, when the combination is known. They rely
 * on method.given, the set of options typed, because a value equal to its default does not show
 * whether it was typed. sameMethod tells whether two readings describe the same computation.
 */
#include "tools/run/method_options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <tuple>
#include <span>

#include "core/decimal.h"
#include "engine/names.h"

namespace stereoprobe::tools {

// The defaults are plain text here, not taken from the parameters, so a changed default has to be
// changed in both places. Worked penalties for radius 4, A = 81: SAD gives P1 = 1296 and P2 =
// 10368; census with N = 24 gives 648 and 5184.
const char* const kMethodHelp =
    "  --radius R          window of (2R+1) x (2R+1) pixels, 0..10 (default 4)\n"
    "  --min-disparity A   smallest d, -2047..2047 (default 0)\n"
    "  --max-disparity B   largest d (default 63); at most 1024 disparities\n"
    "  --cost KIND         sad (default): the table's cell, |dB| + |dG| + |dR| per window\n"
    "                      pixel; census: per window pixel, the bits that differ between the\n"
    "                      census codes of the two pixels (a bit per neighbour, 1 when it is\n"
    "                      darker, grey = B + G + R); a window pixel outside costs 768 or N\n"
    "  --census-radius C   census neighbourhoods of (2C+1) x (2C+1) pixels, N = (2C+1)^2 - 1\n"
    "                      bits; 1..3 (default 2); census only\n"
    "  --aggregation A     box (default): the window's sum alone; sgm4, sgm8: semi-global\n"
    "                      aggregation along 4 or 8 paths, each step along a path costing P1\n"
    "                      for a change of one disparity and P2 for more; the checks below\n"
    "                      then read the aggregated cost\n"
    "  --p1 N, --p2 N      the penalties, 0 <= P1 <= P2 <= 10000000; sgm4 and sgm8 only.\n"
    "                      Defaults, with A = (2R+1)^2 window pixels: SAD P1 = 16 A,\n"
    "                      P2 = 128 A; census P1 = N A / 3, P2 = 8 N A / 3 (rounded down)\n"
    "  --uniqueness P      no estimate when a d farther than 1 from the winner costs less than\n"
    "                      (100 + P) % of the winner's cost; P in 0..100\n"
    "  --lr-check T        no estimate when the right frame's own winner there differs by more\n"
    "                      than T pixels\n"
    "  --subpixel          a parabola through the winner and its neighbours\n"
    "  --holes MODE        pixels without an estimate: bad (default), exclude, or fill (each\n"
    "                      hole takes the smaller estimate beside it in its row)\n";

// The 3 in (3t)^2 is there because h is a step of the sum of three channels: t = 4 grey levels is
// 12 on the sum, so the mean of h^2 is held against 144.
const char* const kRegionHelp =
    "  --regions           with a truth, also bad T over regions: all, nonocc (known, not\n"
    "                      occluded), occluded, textureless and discontinuity; the cause of\n"
    "                      every bad pixel (the first of occluded, discontinuity, textureless,\n"
    "                      ambiguous, other); and the sparsification curves of the ratio, cost\n"
    "                      and curvature confidences. Holes count as the scores count them\n"
    "  --bad-threshold T   bad: no estimate or |d - gt| > T pixels (default 2)\n"
    "  --textureless-width W, --textureless-threshold t\n"
    "                      texture-less: the mean of h^2 over (2W+1) x (2W+1) pixels is below\n"
    "                      (3t)^2, h the larger step of B + G + R to the left and right\n"
    "                      neighbours; W 0..20 (default 1), t 0..255 grey levels (default 4)\n"
    "  --discontinuity-gap G, --discontinuity-width W\n"
    "                      near a depth edge: known, not occluded, and within W pixels (0..20,\n"
    "                      default 4) of a known pixel whose true disparity differs from a\n"
    "                      known 4-neighbour's by G or more (default 2)\n"
    "  --ambiguity P       ambiguous: a d farther than 1 from the winner costs at most\n"
    "                      (100 + P) % of the winner's cost, 0..100 (default 10)\n"
    "                      Occluded: 128 in a scene's mask0nocc.png; without a mask, a known\n"
    "                      pixel whose match X - round(d) lies outside the right frame or is\n"
    "                      also matched by a pixel of its row more than 1 nearer\n";

namespace {

// One option's reading of its values; "" when they are right, else what is wrong.
using Reader = std::function<std::string(const Arguments& values, Method& method)>;
// valueCount is how many words after the option belong to it, 0 for a switch. A reader may index
// values only below that count, since readMethodOption hands it exactly so many.
struct OptionRule {
  int32_t valueCount;
  Reader read;
};

// For parameters that can be left unset: "--p1 0" stores a 0, which stays distinct from no --p1 at
// all. A bad text leaves the target as it was.
std::string optionalInto(const std::string& name, const std::string& text,
                         std::optional<int32_t>& target) {
  int32_t value = 0;
  std::string problem = integerInto(name, text, value);
  if (problem.empty()) target = value;
  return problem;
}

// A number of at least 0: "--bad-threshold needs a number of at least 0, not \"x\"".
std::string numberInto(const std::string& name, const std::string& text, double& target) {
  double value = 0;
  // from_chars accepts "inf" and "nan", hence the isfinite test; the test on end refuses trailing
  // text such as "2.5px".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0) {
    return name + " needs a number of at least 0, not \"" + text + "\"";
  }
  target = value;
  return "";
}

// A choice by its word in the table of names: "--cost is sad or census, not \"x\"".
template <typename T>
std::string namedInto(const std::string& name, const std::string& text,
                      std::span<const engine::names::Choice<T>> choices, T& target) {
  // The match is exact, case included. The message lists the words of the same table, so a choice
  // added there is both accepted and named.
  for (const engine::names::Choice<T>& choice : choices) {
    if (text == choice.word) {
      target = choice.value;
      return "";
    }
  }
  return name + " is " + engine::names::wordsOf(choices) + ", not \"" + text + "\"";
}

const std::map<std::string, OptionRule>& methodTable() {
  using A = const Arguments&;
  namespace names = engine::names;
  // Built once, on the first call. The name appears twice in an entry that takes a value, as the
  // key and in the reader for its messages, and the two have to agree. Integer readers check only
  // that the text is an integer; ranges are left to methodProblem and regionProblem.
  static const std::map<std::string, OptionRule> kTable = {
      {"--radius", {1, [](A v, Method& m) { return integerInto("--radius", v[0], m.params.radius); }}},
      {"--min-disparity",
       {1, [](A v, Method& m) { return integerInto("--min-disparity", v[0], m.params.minDisparity); }}},
      {"--max-disparity",
       {1, [](A v, Method& m) { return integerInto("--max-disparity", v[0], m.params.maxDisparity); }}},
      {"--uniqueness",
       {1, [](A v, Method& m) { return optionalInto("--uniqueness", v[0], m.params.uniquenessPercent); }}},
      {"--lr-check",
       {1, [](A v, Method& m) { return optionalInto("--lr-check", v[0], m.params.leftRightTolerance); }}},
      {"--subpixel", {0, [](A, Method& m) { m.params.subpixel = true; return std::string(); }}},
      {"--cost", {1, [](A v, Method& m) { return namedInto("--cost", v[0], names::costs(), m.params.cost); }}},
      {"--census-radius",
       {1, [](A v, Method& m) { return integerInto("--census-radius", v[0], m.params.censusRadius); }}},
      {"--aggregation",
       {1, [](A v, Method& m) {
          return namedInto("--aggregation", v[0], names::aggregations(), m.params.aggregation);
        }}},
      {"--p1", {1, [](A v, Method& m) { return optionalInto("--p1", v[0], m.params.p1); }}},
      {"--p2", {1, [](A v, Method& m) { return optionalInto("--p2", v[0], m.params.p2); }}},
      {"--holes",
       {1, [](A v, Method& m) { return namedInto("--holes", v[0], names::holesModes(), m.holes); }}},
      {"--regions", {0, [](A, Method& m) { m.regions = true; return std::string(); }}},
      {"--bad-threshold",
       {1, [](A v, Method& m) { return numberInto("--bad-threshold", v[0], m.regionRules.badThreshold); }}},
      {"--textureless-width",
       {1, [](A v, Method& m) { return integerInto("--textureless-width", v[0], m.regionRules.texturelessWidth); }}},
      {"--textureless-threshold",
       {1, [](A v, Method& m) {
          return integerInto("--textureless-threshold", v[0], m.regionRules.texturelessThreshold);
        }}},
      {"--discontinuity-gap",
       {1, [](A v, Method& m) { return numberInto("--discontinuity-gap", v[0], m.regionRules.discontinuityGap); }}},
      {"--discontinuity-width",
       {1, [](A v, Method& m) {
          return integerInto("--discontinuity-width", v[0], m.regionRules.discontinuityWidth);
        }}},
      {"--ambiguity",
       {1, [](A v, Method& m) { return integerInto("--ambiguity", v[0], m.regionRules.ambiguityPercent); }}},
  };
  return kTable;
}

}  // namespace

// A text that is not an integer leaves the target untouched, so the default stands.
std::string integerInto(const std::string& name, const std::string& text, int32_t& target) {
  const std::optional<int32_t> value = parseDecimal(text);
  if (!value) return name + " needs an integer, not \"" + text + "\"";
  target = *value;
  return "";
}

// No value means the word is not in this table, so a caller can try it as an option of its own.
// Otherwise the reading holds a problem, or the number of words used up: 2 for "--radius 3", 1 for
// "--subpixel".
std::optional<MethodReading> readMethodOption(const Arguments& arguments, size_t at, Method& method) {
  const std::string& name = arguments[at];
  const auto option = methodTable().find(name);
  if (option == methodTable().end()) return std::nullopt;
  // Recorded before the value is read, so a repeat is refused even when it gives the same value.
  if (!method.given.insert(name).second) return MethodReading{0, name + " is given twice"};
  // A value may begin with a minus sign: "--min-disparity -20".
  const size_t count = size_t(option->second.valueCount);
  // The last value sits at index at + count, which has to be below the size: "--radius" as the
  // last of two words gives 1 + 1 >= 2 and is refused.
  if (at + count >= arguments.size()) return MethodReading{0, name + " needs a value"};
  const Arguments values(arguments.begin() + long(at) + 1, arguments.begin() + long(at + count) + 1);
  if (std::string problem = option->second.read(values, method); !problem.empty()) {
    return MethodReading{0, problem};
  }
  // Keeps the option and its values as typed, in order, and only once they have been read without
  // a problem.
  method.arguments.insert(method.arguments.end(), arguments.begin() + long(at),
                          arguments.begin() + long(at + count) + 1);
  return MethodReading{1 + count, ""};
}

MethodRead methodOf(const Arguments& arguments) {
  MethodRead read;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::optional<MethodReading> reading = readMethodOption(arguments, k, read.method);
    if (!reading) read.problem = "unknown option " + arguments[k];
    if (reading && !reading->problem.empty()) read.problem = reading->problem;
    if (!read.problem.empty()) return read;
    // The loop's ++k adds the last step. The subtraction cannot wrap below 0: a reading without a
    // problem took at least 1 word, and one with a problem has returned above.
    k += reading->taken - 1;
  }
  return read;
}

// The parameters with the penalties SGM would use written out, so that a default given and one
// left out compare equal.
bool sameMethod(const Method& a, const Method& b) {
  // Works on a copy, and asks for the penalties before overwriting them. By the help's formula,
  // SAD at radius 4 with "--p1 1296" then equals the same method without --p1.
  const auto filled = [](const Method& m) {
    engine::MatchParams p = m.params;
    const engine::Penalties penalties = engine::penaltiesOf(p);
    p.p1 = penalties.p1;
    p.p2 = penalties.p2;
    return p;
  };
  // Region rules count only when both methods use them, so a run without regions matches runs with
  // differing rules. The relation therefore does not carry over: two runs can each match a third
  // and still differ from each other.
  const bool sameRegions = !a.regions || !b.regions || a.regionRules == b.regionRules;
  // Whether the maximum was typed matters beside its value: left out, it may be replaced by a
  // range from the data, so a typed 63 is not the same as the default 63.
  return filled(a) == filled(b) && a.holes == b.holes && maxDisparityGiven(a) == maxDisparityGiven(b) &&
         sameRegions;
}

// Judges the rules' values first, whether or not regions are asked for, then refuses a typed rule
// that nothing would use. The text in needs ends that message, naming what the calling tool offers
// to make the rule count.
std::string regionProblem(const Method& method, bool causesAsked, const char* needs) {
  if (auto problem = engine::regionRulesProblem(method.regionRules)) return *problem;
  if (method.regions || causesAsked) return "";
  // Has to follow the table: a region rule added there but not here would be accepted without
  // regions and have no effect. The first in this order is reported, not the first typed.
  for (const char* rule : {"--bad-threshold", "--textureless-width", "--textureless-threshold",
                           "--discontinuity-gap", "--discontinuity-width", "--ambiguity"}) {
    if (method.given.count(rule) != 0) {
      return std::string(rule) + " needs " + needs;
    }
  }
  return "";
}

std::string methodProblem(const Method& method, bool rangeFromData) {
  const engine::MatchParams& p = method.params;
  // Asks what was typed, not the value, so giving the default radius with another cost is refused
  // as well.
  if (p.cost != engine::CostKind::Census && method.given.count("--census-radius") != 0) {
    return "--census-radius needs --cost census";
  }
  if (p.aggregation == engine::Aggregation::Box) {
    for (const char* penalty : {"--p1", "--p2"}) {
      if (method.given.count(penalty) != 0) return std::string(penalty) + " needs --aggregation sgm4 or sgm8";
    }
  }
  // With a range from the data and no typed maximum, the default maximum is not the one that will
  // be used. Judging "--min-disparity 100" beside the default 63 would put the maximum below the
  // minimum, so the copy gets a range of one disparity and the other parameters are still checked.
  // The method itself is not changed.
  engine::MatchParams judged = p;
  if (rangeFromData && !maxDisparityGiven(method)) judged.maxDisparity = judged.minDisparity;
  if (auto problem = engine::paramsProblem(judged)) return *problem;
  return "";
}

bool maxDisparityGiven(const Method& method) { return method.given.count("--max-disparity") != 0; }

}  // namespace stereoprobe::tools
