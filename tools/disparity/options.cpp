#include "tools/disparity/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "core/decimal.h"

namespace stereoprobe::tools {

const char* const kUsage =
    "usage: stereoprobe-disparity LEFT RIGHT [--radius R] [--min-disparity A] [--max-disparity B]\n"
    "           [--cost sad|census] [--census-radius C] [--aggregation box|sgm4|sgm8]\n"
    "           [--p1 N] [--p2 N] [--uniqueness P] [--lr-check T] [--subpixel]\n"
    "           [--out MAP.pfm] [--png16 MAP.png] [--color MAP.png] [--error-image ERR.png]\n"
    "           [--gt FILE [--gt-scale S]] [--holes bad|exclude|fill] [--json]\n"
    "           [--cost-curve X Y]\n";

const char* const kHelp =
    "\n"
    "Computes the disparity map of a stereo pair with the comparison table's rule at every\n"
    "pixel: the cost of the left pixel (X, Y) at disparity d is the table's centre cell for the\n"
    "left aim (X, Y) and the right aim (X - d, Y), and the winner is the d of least cost (ties:\n"
    "the smallest d). LEFT is loaded first, then RIGHT, as the window's load buttons do; both\n"
    "must be of one size (BMP, PNG, JPEG, ... of at most 2048 x 1536).\n"
    "\n"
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
    "  --out MAP.pfm       the map as little-endian grey PFM, bottom row first, +inf for none\n"
    "  --png16 MAP.png     the KITTI form: round(d * 256), 0 for none; needs a range in 0..255\n"
    "  --color MAP.png     the map in colour (turbo over the range), no estimate black\n"
    "  --error-image E.png the KITTI error picture (needs --gt), unknown truth black\n"
    "  --gt FILE           ground truth: PFM, 8-bit PNG or 16-bit PNG (0 unknown), of the\n"
    "                      frames' size\n"
    "  --gt-scale S        stored value / S = disparity (default 1; 256 for 16-bit PNG)\n"
    "  --holes MODE        pixels without an estimate: bad (default), exclude, or fill (each\n"
    "                      hole takes the smaller estimate beside it in its row)\n"
    "  --json              one JSON object on stdout instead of the summary on stderr\n"
    "  --cost-curve X Y    print \"d<TAB>cost\" for every d of the range at the left pixel\n"
    "                      (X, Y), and compute nothing else; with sgm4 or sgm8 inside the\n"
    "                      frame \"d<TAB>cost<TAB>aggregated\"\n"
    "  --help, --version\n"
    "\n"
    "Coordinates: X from 1 at the left, Y from 1 at the bottom row. Files are written in full\n"
    "under a temporary name and then renamed, all of them or none.\n"
    "Exit status: 0 done; 1 a frame or the ground truth cannot be loaded, their sizes differ,\n"
    "or an output cannot be written; 2 wrong arguments. No file is written unless it is 0.\n";

namespace {

using Arguments = std::vector<std::string>;

// One option's reading of its values; "" when they are right, else what is wrong.
using Reader = std::function<std::string(const Arguments& values, Options& options)>;
struct OptionRule {
  int32_t valueCount;
  Reader read;
};

std::string integerInto(const std::string& name, const std::string& text, int32_t& target) {
  const std::optional<int32_t> value = parseDecimal(text);
  if (!value) return name + " needs an integer, not \"" + text + "\"";
  target = *value;
  return "";
}

std::string optionalInto(const std::string& name, const std::string& text,
                         std::optional<int32_t>& target) {
  int32_t value = 0;
  std::string problem = integerInto(name, text, value);
  if (problem.empty()) target = value;
  return problem;
}

std::string pathInto(const std::string& name, const std::string& text, std::string& target) {
  if (text.empty()) return name + " needs a file name";
  target = text;
  return "";
}

std::string scaleInto(const std::string& text, std::optional<double>& target) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0) {
    return "--gt-scale needs a positive number, not \"" + text + "\"";
  }
  target = value;
  return "";
}

std::string costInto(const std::string& text, engine::CostKind& target) {
  static const std::map<std::string, engine::CostKind> kCosts = {
      {"sad", engine::CostKind::Sad}, {"census", engine::CostKind::Census}};
  const auto found = kCosts.find(text);
  if (found == kCosts.end()) return "--cost is sad or census, not \"" + text + "\"";
  target = found->second;
  return "";
}

std::string aggregationInto(const std::string& text, engine::Aggregation& target) {
  static const std::map<std::string, engine::Aggregation> kAggregations = {
      {"box", engine::Aggregation::Box},
      {"sgm4", engine::Aggregation::Sgm4},
      {"sgm8", engine::Aggregation::Sgm8}};
  const auto found = kAggregations.find(text);
  if (found == kAggregations.end()) {
    return "--aggregation is box, sgm4 or sgm8, not \"" + text + "\"";
  }
  target = found->second;
  return "";
}

std::string holesInto(const std::string& text, engine::HolesMode& target) {
  static const std::map<std::string, engine::HolesMode> kModes = {
      {"bad", engine::HolesMode::Bad},
      {"exclude", engine::HolesMode::Exclude},
      {"fill", engine::HolesMode::Fill}};
  const auto found = kModes.find(text);
  if (found == kModes.end()) return "--holes is bad, exclude or fill, not \"" + text + "\"";
  target = found->second;
  return "";
}

const std::map<std::string, OptionRule>& optionTable() {
  using A = const Arguments&;
  static const std::map<std::string, OptionRule> kTable = {
      {"--radius", {1, [](A v, Options& o) { return integerInto("--radius", v[0], o.params.radius); }}},
      {"--min-disparity",
       {1, [](A v, Options& o) { return integerInto("--min-disparity", v[0], o.params.minDisparity); }}},
      {"--max-disparity",
       {1, [](A v, Options& o) { return integerInto("--max-disparity", v[0], o.params.maxDisparity); }}},
      {"--uniqueness",
       {1, [](A v, Options& o) { return optionalInto("--uniqueness", v[0], o.params.uniquenessPercent); }}},
      {"--lr-check",
       {1, [](A v, Options& o) { return optionalInto("--lr-check", v[0], o.params.leftRightTolerance); }}},
      {"--subpixel", {0, [](A, Options& o) { o.params.subpixel = true; return std::string(); }}},
      {"--cost", {1, [](A v, Options& o) { return costInto(v[0], o.params.cost); }}},
      {"--census-radius",
       {1, [](A v, Options& o) { return integerInto("--census-radius", v[0], o.params.censusRadius); }}},
      {"--aggregation", {1, [](A v, Options& o) { return aggregationInto(v[0], o.params.aggregation); }}},
      {"--p1", {1, [](A v, Options& o) { return optionalInto("--p1", v[0], o.params.p1); }}},
      {"--p2", {1, [](A v, Options& o) { return optionalInto("--p2", v[0], o.params.p2); }}},
      {"--out", {1, [](A v, Options& o) { return pathInto("--out", v[0], o.outPfm); }}},
      {"--png16", {1, [](A v, Options& o) { return pathInto("--png16", v[0], o.outPng16); }}},
      {"--color", {1, [](A v, Options& o) { return pathInto("--color", v[0], o.outColour); }}},
      {"--error-image", {1, [](A v, Options& o) { return pathInto("--error-image", v[0], o.outError); }}},
      {"--gt", {1, [](A v, Options& o) { return pathInto("--gt", v[0], o.truthPath); }}},
      {"--gt-scale", {1, [](A v, Options& o) { return scaleInto(v[0], o.truthScale); }}},
      {"--holes", {1, [](A v, Options& o) { return holesInto(v[0], o.holes); }}},
      {"--json", {0, [](A, Options& o) { o.json = true; return std::string(); }}},
      {"--cost-curve", {2, [](A v, Options& o) {
         o.costCurve = true;
         std::string problem = integerInto("--cost-curve X", v[0], o.curveX);
         return problem.empty() ? integerInto("--cost-curve Y", v[1], o.curveY) : problem;
       }}},
  };
  return kTable;
}

// The combinations no single option can judge.
std::string combinationProblem(const Options& o, const std::set<std::string>& seen) {
  if (o.params.cost != engine::CostKind::Census && seen.count("--census-radius") != 0) {
    return "--census-radius needs --cost census";
  }
  if (o.params.aggregation == engine::Aggregation::Box) {
    for (const char* penalty : {"--p1", "--p2"}) {
      if (seen.count(penalty) != 0) return std::string(penalty) + " needs --aggregation sgm4 or sgm8";
    }
  }
  if (auto problem = engine::paramsProblem(o.params)) return *problem;
  if (o.truthPath.empty() && !o.outError.empty()) return "--error-image needs --gt";
  if (o.truthPath.empty() && o.truthScale) return "--gt-scale needs --gt";
  if (o.truthPath.empty() && seen.count("--holes") != 0) return "--holes needs --gt";
  if (!o.outPng16.empty() && (o.params.minDisparity < 0 || o.params.maxDisparity > 255)) {
    return "--png16 holds disparities 0..255 only; the range is " +
           std::to_string(o.params.minDisparity) + ".." + std::to_string(o.params.maxDisparity);
  }
  if (o.costCurve) {
    for (const char* other : {"--out", "--png16", "--color", "--error-image", "--gt", "--gt-scale",
                              "--holes", "--json"}) {
      if (seen.count(other) != 0) return std::string("--cost-curve computes nothing else: drop ") + other;
    }
  }
  std::set<std::string> outputs;
  for (const std::string* path : {&o.outPfm, &o.outPng16, &o.outColour, &o.outError}) {
    if (!path->empty() && !outputs.insert(*path).second) return "two outputs name " + *path;
  }
  return "";
}

}  // namespace

ParsedCommandLine parseCommandLine(const Arguments& arguments) {
  ParsedCommandLine parsed;
  auto misuse = [&](std::string problem) {
    parsed.request = Request::Misuse;
    parsed.problem = std::move(problem);
    return parsed;
  };
  Arguments frames;
  std::set<std::string> seen;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (argument == "--help") return {Request::Help, {}, ""};
    if (argument == "--version") return {Request::Version, {}, ""};
    if (!argument.starts_with("--")) {
      frames.push_back(argument);
      continue;
    }
    const auto option = optionTable().find(argument);
    if (option == optionTable().end()) return misuse("unknown option " + argument);
    if (!seen.insert(argument).second) return misuse(argument + " is given twice");
    // A value may begin with a minus sign: "--min-disparity -20", "--cost-curve -3 5".
    const size_t count = size_t(option->second.valueCount);
    if (k + count >= arguments.size()) {
      return misuse(argument + " needs " + (count == 1 ? "a value" : "two values"));
    }
    const Arguments values(arguments.begin() + long(k) + 1, arguments.begin() + long(k + count) + 1);
    if (std::string problem = option->second.read(values, parsed.options); !problem.empty()) {
      return misuse(problem);
    }
    k += count;
  }
  if (frames.size() != 2) return misuse("expected two frames, LEFT and RIGHT");
  parsed.options.left = frames[0];
  parsed.options.right = frames[1];
  if (std::string problem = combinationProblem(parsed.options, seen); !problem.empty()) {
    return misuse(problem);
  }
  parsed.request = Request::Run;
  return parsed;
}

}  // namespace stereoprobe::tools
