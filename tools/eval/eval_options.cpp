/*
 * Turns the evaluation tool's arguments into one request (run, merge, help, version or misuse) and
 * holds the texts that explain them. parseEvalLine walks the arguments once, offers each option to
 * the shared method parser before trying its own, and judges conflicts between options after the
 * walk, when the whole line is known. Problems travel as strings, empty meaning none, and the
 * first one found ends the parse. The result starts out as Misuse, so a request has to be set
 * explicitly before anything can run.
 */
#include "tools/eval/eval_options.h"

namespace stereoprobe::tools {

// Written by hand, not derived from the parser: an option added to or dropped from parseEvalLine
// has to be changed here and in kEvalHelp too.
const char* const kEvalUsage =
    "usage: stereoprobe-eval DIR... [--radius R] [--min-disparity A] [--max-disparity B]\n"
    "           [--cost sad|census] [--census-radius C] [--aggregation box|sgm4|sgm8]\n"
    "           [--p1 N] [--p2 N] [--uniqueness P] [--lr-check T] [--subpixel]\n"
    "           [--holes bad|exclude|fill] [--jobs N] [--csv FILE] [--json FILE]\n"
    "           [--regions [--bad-threshold T] [--textureless-width W]\n"
    "           [--textureless-threshold t] [--discontinuity-gap G] [--discontinuity-width W]\n"
    "           [--ambiguity P]]\n"
    "       stereoprobe-eval --merge A.json B.json... [--csv FILE] [--json FILE]\n";

// The first piece is made a std::string because two string literals cannot be joined with +. The
// text after kRegionHelp starts at the description column, without an option name, so it reads on
// from whatever kRegionHelp ends with.
const std::string kEvalHelp = std::string(
    "\n"
    "Evaluates every Middlebury scene folder under the DIRs (a folder holding im0.png, im1.png\n"
    "and calib.txt; with disp0GT.pfm or disp0.pfm for scores and mask0nocc.png for the\n"
    "non-occluded ones) as stereoprobe-disparity --scene does, and prints one row per scene\n"
    "and the plain average over the scenes: bad 0.5, 1.0, 2.0 and 4.0, avgerr, rms, density,\n"
    "d1, the non-occluded bad 2.0 and the milliseconds of the computation. Each scene's range\n"
    "is 0..ndisp - 1 from its calib.txt unless --max-disparity is given.\n"
    "\n"
    "Links to folders are followed, and a scene is evaluated once however often it is reached\n"
    "(a DIR given twice or inside another, two links to one folder, a link loop). The scene\n"
    "column is its path below the DIR it was found in (\"2014/Adirondack\"), or its name for a\n"
    "DIR that is itself a scene; two scenes that would share that name under two DIRs are\n"
    "each named by the whole path they were found at.\n"
    "\n"
    "Method options, as stereoprobe-disparity takes them:\n")
    + kMethodHelp + kRegionHelp + std::string(
    "                      The table, the CSV and the average then add bad T over the\n"
    "                      occluded, texture-less and discontinuity pixels and the areas under\n"
    "                      the ratio's and the optimal sparsification curves (CSV:\n"
    "                      bad_2_occluded,bad_2_textureless,bad_2_discontinuity,auc_ratio,\n"
    "                      auc_optimal after ms; empty where a scene has none), and each\n"
    "                      scene's JSON object its \"regions\", \"causes\", \"sparsification\"\n"
    "\n"
    "  --jobs N            N scenes at once (default: one per core, each engine run then on\n"
    "                      its share of the cores)\n"
    "  --csv FILE          the table as CSV: scene,bad_0.5,bad_1,bad_2,bad_4,avgerr,rms,\n"
    "                      density,d1,nonocc_bad_2,ms, the last row \"average\"\n"
    "  --json FILE         the table as JSON: the method options, each scene's object as\n"
    "                      stereoprobe-disparity --scene DIR --json gives it, the average\n"
    "  --merge FILES       join the JSON tables of several runs (machines, array jobs) into\n"
    "                      one table; they must be of one method (the options in any order,\n"
    "                      defaults written out or not; the region rules where both have\n"
    "                      regions) and hold each scene once: a scene in two of them is\n"
    "                      refused. The regions' columns are averaged over the scenes that\n"
    "                      have them\n"
    "  --help, --version\n"
    "\n"
    "Progress shows on stderr when it is a terminal. A scene that fails is reported in its row\n"
    "and the others go on. Files are written in full under a temporary name and then renamed.\n"
    "Exit status: 0 done; 1 a scene failed, no scene was found, a table could not be read or\n"
    "joined, or a file could not be written; 2 wrong arguments.\n");

namespace {

// Returns the problem, or an empty string once target is set. A non-empty target doubles as the
// mark that the option was seen, which works because an empty file name is refused before it can
// be stored.
std::string pathInto(const std::string& name, const std::string& text, std::string& target) {
  if (!target.empty()) return name + " is given twice";
  if (text.empty()) return name + " needs a file name";
  target = text;
  return "";
}

}  // namespace

// Help and version win as soon as the walk reaches them, but a mistake further left is reported
// first. The value of --jobs, --csv or --json is taken unseen, so "--csv --help" names a file
// called "--help".
ParsedEvalLine parseEvalLine(const std::vector<std::string>& arguments) {
  ParsedEvalLine parsed;
  // Fills in the shared result and returns a copy, so that a check can refuse in one return
  // statement. Options read up to then stay in it.
  auto misuse = [&](std::string problem) {
    parsed.request = EvalRequest::Misuse;
    parsed.problem = std::move(problem);
    return parsed;
  };
  EvalOptions& o = parsed.options;
  bool merging = false;
  bool jobsGiven = false;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    if (argument == "--help") return {EvalRequest::Help, {}, ""};
    if (argument == "--version") return {EvalRequest::Version, {}, ""};
    // Where a plain argument goes depends on whether --merge came before it: in "A.json --merge
    // B.json" the first lands in roots and is refused after the loop. A single dash does not make
    // an option, so "-x" counts as a folder.
    if (!argument.starts_with("--")) {
      (merging ? o.merge : o.roots).push_back(argument);
      continue;
    }
    if (const auto reading = readMethodOption(arguments, k, o.method)) {
      if (!reading->problem.empty()) return misuse(reading->problem);
      // The loop's own ++k steps over one argument, so an option that took two (name and value)
      // moves k by one more here.
      k += reading->taken - 1;
      continue;
    }
    if (argument == "--merge") {
      if (merging) return misuse("--merge is given twice");
      merging = true;
      continue;
    }
    if (argument != "--jobs" && argument != "--csv" && argument != "--json") {
      return misuse("unknown option " + argument);
    }
    if (k + 1 >= arguments.size()) return misuse(argument + " needs a value");
    const std::string& value = arguments[++k];
    std::string problem;
    if (argument == "--jobs") {
      problem = jobsGiven ? "--jobs is given twice" : integerInto("--jobs", value, o.jobs);
      jobsGiven = true;
      // 0 is the default that stands for the number of cores, yet it cannot be asked for by
      // writing it.
      if (problem.empty() && o.jobs < 1) problem = "--jobs needs at least 1, not " + value;
    } else {
      problem = pathInto(argument, value, argument == "--csv" ? o.csvPath : o.jsonPath);
    }
    if (!problem.empty()) return misuse(problem);
  }
  // Both paths are empty when neither option is given; without the first test such a line would be
  // refused for naming one file twice.
  if (!o.csvPath.empty() && o.csvPath == o.jsonPath) return misuse("--csv and --json name the same file");
  if (merging) {
    // Merging computes nothing, so folders, method options and --jobs are refused rather than
    // ignored. Each message names the first argument to drop.
    if (!o.roots.empty()) return misuse("--merge joins finished tables: drop " + o.roots.front());
    if (!o.method.arguments.empty()) return misuse("--merge joins finished tables: drop " + o.method.arguments.front());
    if (jobsGiven) return misuse("--merge joins finished tables: drop --jobs");
    if (o.merge.empty()) return misuse("--merge needs the JSON tables to join");
    parsed.request = EvalRequest::Merge;
    return parsed;
  }
  if (o.roots.empty()) return misuse("expected the folders to search for scenes");
  // Checked once all options are in, since an option may conflict with one further right on the
  // line.
  if (std::string problem = methodProblem(o.method, true); !problem.empty()) return misuse(problem);
  if (std::string problem = regionProblem(o.method); !problem.empty()) return misuse(problem);
  parsed.request = EvalRequest::Run;
  return parsed;
}

}  // namespace stereoprobe::tools
