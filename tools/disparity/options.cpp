/*
 * Turns the arguments into a ParsedCommandLine in two passes. The first walks them left to right:
 * a word without a leading "--" becomes a frame, an option goes first to the shared method reader
 * and then to this program's own table, and each reader answers with a problem text that is empty
 * on success. The second runs once all arguments are known, because an option may depend on one
 * that comes after it; it copies the method's values into Options and judges the combinations. The
 * first problem found ends the work, and Request::Run is set only after both passes succeed.
 */
#include "tools/disparity/options.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "engine/names.h"
#include "io/map_files.h"
#include "tools/run/method_options.h"

namespace stereoprobe::tools {

// The second form's "all but" list matches the three options combinationProblem refuses beside
// --scene; a change to one needs the same change to the other.
const char* const kUsage =
    "usage: stereoprobe-disparity LEFT RIGHT [--radius R] [--min-disparity A] [--max-disparity B]\n"
    "           [--cost sad|census] [--census-radius C] [--aggregation box|sgm4|sgm8]\n"
    "           [--p1 N] [--p2 N] [--uniqueness P] [--lr-check T] [--subpixel]\n"
    "           [--out MAP.pfm] [--png16 MAP.png] [--color MAP.png] [--error-image ERR.png]\n"
    "           [--gt FILE [--gt-scale S]] [--holes bad|exclude|fill] [--json]\n"
    "           [--calib FILE] [--depth-out Z.pfm] [--ply CLOUD.ply [--ply-ascii]]\n"
    "           [--check-rectification [--max-dy K]] [--cost-curve X Y]\n"
    "           [--regions] [--cause-image CAUSES.png] [--bad-threshold T]\n"
    "           [--textureless-width W] [--textureless-threshold t] [--discontinuity-gap G]\n"
    "           [--discontinuity-width W] [--ambiguity P]\n"
    "           [--confidence-out CONF.pfm [--confidence ratio|cost|curvature]]\n"
    "       stereoprobe-disparity --scene DIR [the options above but --gt, --gt-scale, --calib]\n";

// Each run of literals is wrapped in std::string so that + joins text around the shared method and
// region pieces. The leading line feed leaves a blank line when this is printed straight after a
// synopsis.
const std::string kHelp = std::string(
    "\n"
    "Computes the disparity map of a stereo pair with the comparison table's rule at every\n"
    "pixel: the cost of the left pixel (X, Y) at disparity d is the table's centre cell for the\n"
    "left aim (X, Y) and the right aim (X - d, Y), and the winner is the d of least cost (ties:\n"
    "the smallest d). LEFT is loaded first, then RIGHT, as the window's load buttons do; both\n"
    "must be of one size (BMP, PNG, JPEG, ... of at most 2048 x 1536).\n"
    "\n"
    "  --scene DIR         a Middlebury scene folder instead of LEFT RIGHT: im0.png, im1.png,\n"
    "                      calib.txt (the range becomes 0..ndisp - 1), and when present\n"
    "                      disp0GT.pfm or disp0.pfm (the truth) and mask0nocc.png (255\n"
    "                      non-occluded); with a mask --json adds \"nonocc\", the scores over\n"
    "                      the non-occluded known pixels alone\n"
    "  --calib FILE        a Middlebury calib.txt or a KITTI calib_cam_to_cam.txt for LEFT and\n"
    "                      RIGHT; its ndisp sets the range unless --max-disparity is given\n")
    + kMethodHelp + std::string(
    "  --out MAP.pfm       the map as little-endian grey PFM, bottom row first, +inf for none\n"
    "  --png16 MAP.png     the KITTI form: round(d * 256), 0 for none; needs a range in 0..255\n"
    "  --color MAP.png     the map in colour (turbo over the range), no estimate black\n"
    "  --error-image E.png the KITTI error picture (needs --gt), unknown truth black\n"
    "  --gt FILE           ground truth: PFM, 8-bit PNG or 16-bit PNG (0 unknown), of the\n"
    "                      frames' size\n"
    "  --gt-scale S        stored value / S = disparity (default 1; 256 for 16-bit PNG)\n"
    "  --depth-out Z.pfm   depth Z = baseline x f / (d + doffs) in the baseline's unit (mm for\n"
    "                      Middlebury, m for KITTI), PFM as --out, +inf where there is none\n"
    "  --ply CLOUD.ply     the points of the left camera (x right, y down, z forward, in the\n"
    "                      baseline's unit) coloured from the left frame, one per pixel with a\n"
    "                      depth, top row first; binary little-endian PLY\n"
    "  --ply-ascii         the PLY in its ASCII form\n"
    "  --check-rectification  also search every 16th pixel's match over row offsets -K..K and\n"
    "                      report how far the rows are off (dy_median, dy_mean_abs,\n"
    "                      dy_ge1_percent, dy_points)\n"
    "  --max-dy K          the offsets searched, 0..16 (default 4)\n"
    "  --json              one JSON object on stdout instead of the summary on stderr\n")
    + kRegionHelp + std::string(
    "                      With --json: \"regions\": {\"all\": {\"pixels\": N, \"bad_2\": P}, ...},\n"
    "                      \"causes\": {\"occluded\": N, ...}, \"sparsification\": {\"ratio\":\n"
    "                      {\"auc\": A, \"auc_optimal\": A, \"curve\": [20 values]}, ...}\n"
    "  --cause-image C.png each bad pixel in its cause's colour: occluded blue (0 114 178),\n"
    "                      discontinuity vermillion (213 94 0), textureless sky blue (86 180\n"
    "                      233), ambiguous purple (204 121 167), other yellow (240 228 66); good\n"
    "                      pixels grey from the left frame, unknown truth black (needs --gt)\n"
    "  --confidence-out C.pfm  a confidence per pixel, PFM as --out: --confidence ratio (the\n"
    "                      best cost outside d* +- 1 over C(d*), +inf for none; the default),\n"
    "                      cost (-C(d*)) or curvature (C(d* - 1) + C(d* + 1) - 2 C(d*))\n"
    "  --cost-curve X Y    print \"d<TAB>cost\" for every d of the range at the left pixel\n"
    "                      (X, Y), and compute nothing else; with sgm4 or sgm8 inside the\n"
    "                      frame \"d<TAB>cost<TAB>aggregated\". The range is the map's: a\n"
    "                      calibration's or a scene's ndisp sets it as above\n"
    "  --help, --version\n"
    "\n"
    "Coordinates: X from 1 at the left, Y from 1 at the bottom row. Files are written in full\n"
    "under a temporary name and then renamed, all of them or none.\n"
    "Exit status: 0 done; 1 a frame or the ground truth cannot be loaded, their sizes differ,\n"
    "or an output cannot be written; 2 wrong arguments, a range among them that a calibration's\n"
    "ndisp makes invalid. No file is written unless it is 0.\n");

namespace {

// One option's reading of its values; "" when they are right, else what is wrong.
using Reader = std::function<std::string(const Arguments& values, Options& options)>;
// The parsing loop hands read exactly valueCount values, so a reader may index v[0] or v[1]
// without testing the size. A flag has a count of 0 and ignores its values.
struct OptionRule {
  int32_t valueCount;
  Reader read;
};

// An empty name is refused because an empty string in Options means "not asked for": --out ""
// would otherwise pass for no --out at all. On a problem the target keeps its old value.
std::string pathInto(const std::string& name, const std::string& text, std::string& target) {
  if (text.empty()) return name + " needs a file name";
  target = text;
  return "";
}

// std::from_chars ignores the locale, so the decimal sign is a point everywhere, and it accepts
// neither leading blanks nor a plus sign.
std::string scaleInto(const std::string& text, std::optional<double>& target) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Each test catches something the others let through: the error code an empty text or an
  // overflow such as 1e999, the end pointer a tail as in "256x" (reading stops at the x), isfinite
  // the words "inf" and "nan" that from_chars reads happily, and the last one zero and negative
  // numbers.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0) {
    return "--gt-scale needs a positive number, not \"" + text + "\"";
  }
  target = value;
  return "";
}

// Both the lookup and the list in the message come from engine::names, so no confidence word is
// spelled out here.
std::string confidenceInto(const std::string& text, engine::Confidence& target) {
  const std::optional<engine::Confidence> named = engine::names::confidenceNamed(text);
  if (!named) return "--confidence is " + engine::names::wordsOf(engine::names::confidences()) + ", not \"" + text + "\"";
  target = *named;
  return "";
}

// The options of this program besides the method's (method_options.h).
const std::map<std::string, OptionRule>& optionTable() {
  using A = const Arguments&;
  // Built on the first call and shared by later ones. A new option needs an entry here, its text
  // in kUsage and kHelp, and a rule in combinationProblem if it depends on another option or, as
  // an output, must not share a file name or run beside --cost-curve.
  static const std::map<std::string, OptionRule> kTable = {
      {"--scene", {1, [](A v, Options& o) { return pathInto("--scene", v[0], o.scene); }}},
      {"--calib", {1, [](A v, Options& o) { return pathInto("--calib", v[0], o.calibrationPath); }}},
      {"--out", {1, [](A v, Options& o) { return pathInto("--out", v[0], o.outPfm); }}},
      {"--png16", {1, [](A v, Options& o) { return pathInto("--png16", v[0], o.outPng16); }}},
      {"--color", {1, [](A v, Options& o) { return pathInto("--color", v[0], o.outColour); }}},
      {"--error-image", {1, [](A v, Options& o) { return pathInto("--error-image", v[0], o.outError); }}},
      {"--depth-out", {1, [](A v, Options& o) { return pathInto("--depth-out", v[0], o.outDepth); }}},
      {"--ply", {1, [](A v, Options& o) { return pathInto("--ply", v[0], o.outPly); }}},
      {"--ply-ascii", {0, [](A, Options& o) { o.plyAscii = true; return std::string(); }}},
      {"--gt", {1, [](A v, Options& o) { return pathInto("--gt", v[0], o.truthPath); }}},
      {"--gt-scale", {1, [](A v, Options& o) { return scaleInto(v[0], o.truthScale); }}},
      {"--json", {0, [](A, Options& o) { o.json = true; return std::string(); }}},
      {"--check-rectification", {0, [](A, Options& o) { o.checkRectification = true; return std::string(); }}},
      {"--max-dy", {1, [](A v, Options& o) { return integerInto("--max-dy", v[0], o.maxVerticalOffset); }}},
      {"--cause-image", {1, [](A v, Options& o) { return pathInto("--cause-image", v[0], o.outCauses); }}},
      {"--confidence-out", {1, [](A v, Options& o) { return pathInto("--confidence-out", v[0], o.outConfidence); }}},
      {"--confidence", {1, [](A v, Options& o) { return confidenceInto(v[0], o.confidence); }}},
      {"--cost-curve", {2, [](A v, Options& o) {
         // Setting the flag before the numbers are read does no harm, since a bad number makes the
         // whole line a misuse. X is read first and Y only if X was right, so with two bad numbers
         // the message is about X.
         o.costCurve = true;
         std::string problem = integerInto("--cost-curve X", v[0], o.curveX);
         return problem.empty() ? integerInto("--cost-curve Y", v[1], o.curveY) : problem;
       }}},
  };
  return kTable;
}

// The combinations no single option can judge.
std::string combinationProblem(const Options& o, const Method& method, const std::set<std::string>& seen) {
  // From here on the first broken rule is the one reported, so the order of the tests decides
  // which message a line with several mistakes gets.
  const bool scene = !o.scene.empty();
  if (scene) {
    for (const char* own : {"--gt", "--gt-scale", "--calib"}) {
      if (seen.count(own) != 0) return std::string("--scene brings its own files: drop ") + own;
    }
  }
  // Either source brings a camera and an ndisp, so this flag decides both whether depth outputs
  // are possible and whether the upper end of the range may still change.
  const bool calibrated = scene || !o.calibrationPath.empty();
  if (std::string problem = methodProblem(method, calibrated); !problem.empty()) return problem;
  const bool truth = scene || !o.truthPath.empty();  // a scene's truth is known once it is opened
  if (!truth && !o.outError.empty()) return "--error-image needs --gt";
  // Tests truthPath and not truth: a scene has no truthPath, but --gt-scale beside --scene has
  // already been refused above.
  if (o.truthPath.empty() && o.truthScale) return "--gt-scale needs --gt";
  // --holes is read by the method reader, which records it in method.given; seen holds only the
  // options of this file's table.
  if (!truth && method.given.count("--holes") != 0) return "--holes needs --gt";
  if (std::string problem = regionProblem(method, !o.outCauses.empty(), "--regions or --cause-image"); !problem.empty()) {
    return problem;
  }
  if (!truth && method.regions) return "--regions needs --gt";
  if (!truth && !o.outCauses.empty()) return "--cause-image needs --gt";
  // Options::confidence has a default, so its value cannot tell whether the option was typed; seen
  // can. The same goes for --max-dy below.
  if (seen.count("--confidence") != 0 && o.outConfidence.empty()) return "--confidence needs --confidence-out";
  for (const char* needsCamera : {"--depth-out", "--ply"}) {
    if (!calibrated && seen.count(needsCamera) != 0) {
      return std::string(needsCamera) + " needs a calibration: --calib FILE or --scene DIR";
    }
  }
  if (o.plyAscii && o.outPly.empty()) return "--ply-ascii needs --ply";
  if (seen.count("--max-dy") != 0 && !o.checkRectification) return "--max-dy needs --check-rectification";
  // Runs even when --max-dy was not given; the default of 4 passes.
  if (o.maxVerticalOffset < 0 || o.maxVerticalOffset > 16) {
    return "--max-dy " + std::to_string(o.maxVerticalOffset) + " is outside 0..16";
  }
  // With a calibration and no --max-disparity, params.maxDisparity is still the default and ndisp
  // will replace it, so only the lower end can be judged here. With --png16, a minimum of -1 is
  // thus refused in any case, but a maximum of 300 only when it was typed.
  const bool rangeKnown = o.maxDisparityGiven || !calibrated;
  if (!o.outPng16.empty() && (o.params.minDisparity < 0 || (rangeKnown && o.params.maxDisparity > io::kKittiMaxDisparity))) {
    return "--png16 holds disparities 0..255 only; the range is " +
           std::to_string(o.params.minDisparity) + ".." + std::to_string(o.params.maxDisparity);
  }
  // Options that merely refine another, such as --ply-ascii, --max-dy or --confidence, need no
  // place in this list: without their main option they were refused above, and with it the main
  // option is caught here.
  if (o.costCurve) {
    for (const char* other : {"--out", "--png16", "--color", "--error-image", "--gt", "--gt-scale",
                              "--holes", "--json", "--depth-out", "--ply", "--check-rectification",
                              "--regions", "--cause-image", "--confidence-out"}) {
      // Both sets are searched because the list mixes this program's options with the method's.
      if (seen.count(other) != 0 || method.given.count(other) != 0) {
        return std::string("--cost-curve computes nothing else: drop ") + other;
      }
    }
  }
  // insert reports false in second when the name is already there. Names are compared as typed,
  // and outputs not asked for are skipped, or two empty ones would count as a clash.
  std::set<std::string> outputs;
  for (const std::string* path : {&o.outPfm, &o.outPng16, &o.outColour, &o.outError, &o.outDepth, &o.outPly,
                                  &o.outCauses, &o.outConfidence}) {
    if (!path->empty() && !outputs.insert(*path).second) return "two outputs name " + *path;
  }
  return "";
}

}  // namespace

// The outcome depends on the order of the arguments: "--help --bogus" gives Help, while "--bogus
// --help" is a misuse because the unknown option is met first. After an option that takes a value,
// "--help" is that value: "--out --help" names a file.
ParsedCommandLine parseCommandLine(const Arguments& arguments) {
  ParsedCommandLine parsed;
  // Returns a copy of parsed, with whatever options were read so far still in it, so a caller must
  // look at request before using options.
  auto misuse = [&](std::string problem) {
    parsed.request = Request::Misuse;
    parsed.problem = std::move(problem);
    return parsed;
  };
  Arguments frames;
  Method method;
  std::set<std::string> seen;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (argument == "--help") return {Request::Help, {}, ""};
    if (argument == "--version") return {Request::Version, {}, ""};
    // Only a double dash marks an option. A stray "-3" therefore counts as a frame and shows up
    // later as a wrong number of frames.
    if (!argument.starts_with("--")) {
      frames.push_back(argument);
      continue;
    }
    // Tried before the table, so a name known to both would go to the method. An empty result
    // means the option is not the method's.
    if (const auto reading = readMethodOption(arguments, k, method)) {
      if (!reading->problem.empty()) return misuse(reading->problem);
      // taken counts the option itself as well as its values, and the loop's ++k adds the last
      // step: with k at 5 and 2 taken, k becomes 6 here and 7 for the next round.
      k += reading->taken - 1;
      continue;
    }
    const auto option = optionTable().find(argument);
    if (option == optionTable().end()) return misuse("unknown option " + argument);
    // insert does the lookup and the recording in one step. Without the refusal, a second --out
    // would silently replace the first.
    if (!seen.insert(argument).second) return misuse(argument + " is given twice");
    // A value may begin with a minus sign: "--cost-curve -3 5".
    const size_t count = size_t(option->second.valueCount);
    // k + count is the index of the last value and must lie inside the list. With four arguments
    // and --cost-curve at index 2, 2 + 2 >= 4 is a misuse, as only one value follows. A flag's
    // count of 0 always passes.
    if (k + count >= arguments.size()) {
      return misuse(argument + " needs " + (count == 1 ? "a value" : "two values"));
    }
    // The half-open range k + 1 to k + count + 1 leaves out the option's own name: for k = 2 and
    // two values it copies arguments 3 and 4.
    const Arguments values(arguments.begin() + long(k) + 1, arguments.begin() + long(k + count) + 1);
    if (std::string problem = option->second.read(values, parsed.options); !problem.empty()) {
      return misuse(problem);
    }
    k += count;
  }
  Options& o = parsed.options;
  // Frames are counted only after the loop because --scene may stand before or after them.
  if (!o.scene.empty() && !frames.empty()) return misuse("--scene names the frames: drop " + frames.front());
  if (o.scene.empty() && frames.size() != 2) return misuse("expected two frames, LEFT and RIGHT");
  // False only with a scene, which leaves left and right empty.
  if (frames.size() == 2) {
    o.left = frames[0];
    o.right = frames[1];
  }
  // These copies must come before combinationProblem, which reads the range and maxDisparityGiven
  // from o; otherwise it would judge the defaults.
  o.params = method.params;
  o.holes = method.holes;
  o.maxDisparityGiven = maxDisparityGiven(method);
  o.regions = method.regions;
  o.regionRules = method.regionRules;
  if (std::string problem = combinationProblem(o, method, seen); !problem.empty()) return misuse(problem);
  // The request starts out as Misuse, so a path that forgot to set it could not pass for a valid
  // run.
  parsed.request = Request::Run;
  return parsed;
}

}  // namespace stereoprobe::tools
