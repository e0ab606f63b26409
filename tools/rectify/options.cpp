/*
 * Turns the argument list into a runnable set of options, a request for help or the version, or
 * one line saying what is wrong, and holds the texts the tool prints. The loop sorts the words
 * into frames and options and passes values to readOption; rules that span several arguments are
 * judged after it, once everything has been seen. The first problem met ends the parse. Paths are
 * not opened here, so a missing file shows up only in the run.
 */
#include "tools/rectify/options.h"

#include <charconv>
#include <cmath>
#include <set>

namespace stereoprobe::tools::rectify {

// A const at namespace scope is private to its file by default; the extern declarations in the
// included options.h give both texts external linkage, so that include has to stay.
const char* const kUsage =
    "usage: stereoprobe-rectify LEFT RIGHT --out DIR [--calib STEREO.yml [--alpha A]] [--json]\n";

// Begins with an empty line because main prints it right after kUsage. It goes out through fputs,
// so percent signs stand single; in a printf format they would need doubling.
const char* const kHelp =
    "\n"
    "Rectifies a stereo pair, so that a point of the left frame lies on the same row of the\n"
    "right one, and writes it as a scene folder that stereoprobe-disparity --scene DIR and\n"
    "stereoprobe DIR open at once: im0.png and im1.png (8-bit RGB, of the left frame's size)\n"
    "and calib.txt (width, height, ndisp, dyavg, dymax; cam0, cam1, doffs and baseline with a\n"
    "calibration).\n"
    "\n"
    "Without --calib (two photos a step apart, of one size): SIFT features on the grey frames,\n"
    "matches kept by Lowe's ratio test (0.75) and a left-right cross check, the fundamental\n"
    "matrix by MAGSAC++ (1 pixel, confidence 0.999), the homographies of Hartley's method, then\n"
    "no mirroring, Loop and Zhang's shear (right angles and the aspect ratio kept), the right\n"
    "frame moved along the rows so that the least inlier disparity is 0, and one scale and shift\n"
    "that fits both frames. ndisp is the largest inlier disparity plus 10 %. There is no depth\n"
    "without a calibration: calib.txt holds the range alone. The same frames give the same\n"
    "result on every run.\n"
    "\n"
    "  --out DIR           the scene folder to write (made when missing)\n"
    "  --calib STEREO.yml  OpenCV's stereo calibration of the rig, YAML or XML: M1, D1, M2, D2,\n"
    "                      R, T, and the frames' size (image_width, image_height or imageSize)\n"
    "                      when it gives it. The frames are rectified by stereoRectify with\n"
    "                      zero disparity at infinity and a bilinear remap; cam0 and cam1 are\n"
    "                      the new projections, doffs = cx1 - cx0, baseline = |T| in T's unit\n"
    "  --alpha A           with --calib: 0 keeps valid pixels only (default), 1 every pixel of\n"
    "                      the frames, values between scale between them\n"
    "  --json              the figures as one JSON object on stdout instead of the summary on\n"
    "                      stderr\n"
    "  --help, --version\n"
    "\n"
    "The figures are measured on the inlier matches after rectification (with --calib, on SIFT\n"
    "matches found on the result): matches and inliers, the median, 90th percentile, largest and\n"
    "mean |dy| (pixels: 0 when the rows agree), the least and largest disparity, and for each\n"
    "frame the angle between the lines joining the midpoints of its opposite sides (90 degrees\n"
    "keeps right angles) and their lengths' ratio over the original's (1 keeps the aspect).\n"
    "Files are written under temporary names and renamed once all are written.\n"
    "Exit status: 0 done; 1 a frame or the calibration cannot be read, or the pair is refused\n"
    "(fewer than 16 inlier matches, an epipole inside a frame, frames of two sizes, a\n"
    "calibration for another size), or a file cannot be written: nothing is written then;\n"
    "2 wrong arguments.\n";

namespace {

std::string alphaInto(const std::string& text, double& alpha) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be used up, so "0.5x" is refused although 0.5 was read from it. The
  // range test is a negated one so that "nan", which from_chars accepts, fails it too.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !(value >= 0 && value <= 1)) {
    return "--alpha needs a number in 0..1, not \"" + text + "\"";
  }
  alpha = value;
  return "";
}

// One option's value into the options; "" or what is wrong.
std::string readOption(const std::string& name, const std::string& value, Options& o) {
  if (name == "--alpha") return alphaInto(value, o.alpha);
  // An empty path would later look like an option never given: parseCommandLine tests out, and the
  // run tests calibrationPath, with empty().
  if (value.empty()) return name + " needs a file name";
  (name == "--out" ? o.out : o.calibrationPath) = value;
  return "";
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  ParsedCommandLine parsed;
  auto misuse = [&](std::string problem) {
    parsed.request = Request::Misuse;
    parsed.problem = std::move(problem);
    return parsed;
  };
  Options& o = parsed.options;
  std::vector<std::string> frames;
  // Refuses repeats, and later tells whether --alpha was typed: its default 0 is also a valid
  // value, so o.alpha alone cannot show it.
  std::set<std::string> seen;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string& argument = arguments[k];
    // Takes effect where it stands: "--bogus --help" reports the unknown option, "--help --bogus"
    // shows the help.
    if (argument == "--help") return {Request::Help, {}, ""};
    if (argument == "--version") return {Request::Version, {}, ""};
    // Two dashes make an option; a word such as "-x" counts as a frame's name.
    if (!argument.starts_with("--")) {
      frames.push_back(argument);
      continue;
    }
    if (!seen.insert(argument).second) return misuse(argument + " is given twice");
    if (argument == "--json") {
      o.json = true;
      continue;
    }
    if (argument != "--out" && argument != "--calib" && argument != "--alpha") {
      return misuse("unknown option " + argument);
    }
    // Tested before ++k steps onto the value; the loop's own ++k then steps past it. The value is
    // taken as it stands, even when it begins with two dashes.
    if (k + 1 >= arguments.size()) return misuse(argument + " needs a value");
    if (std::string problem = readOption(argument, arguments[++k], o); !problem.empty()) return misuse(problem);
  }
  // Counted after the loop, so frames may stand before, between or after the options; the first
  // one is the left.
  if (frames.size() != 2) return misuse("expected two frames, LEFT and RIGHT");
  if (o.out.empty()) return misuse("--out DIR is needed: the scene folder to write");
  if (seen.count("--alpha") != 0 && o.calibrationPath.empty()) return misuse("--alpha needs --calib");
  o.left = frames[0];
  o.right = frames[1];
  parsed.request = Request::Run;
  return parsed;
}

}  // namespace stereoprobe::tools::rectify
