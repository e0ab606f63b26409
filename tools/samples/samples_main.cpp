// Writes a random-dot stereo pair, or a scene with known disparities, as two 24-bit BMP files
// or as a Middlebury scene folder.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/decimal.h"
#include "io/map_files.h"
#include "tools/samples/random_dot.h"
#include "tools/samples/scene.h"
#include "tools/samples/scene_folder.h"

namespace {

// Command-line front end that writes a random-dot pair, a scene pair or a scene folder. main
// collects all arguments into one Options, checks them together, then runs exactly one of the
// three modes. Bad usage is answered with the usage text on stderr and exit code 2 before anything
// is written. Errors thrown while generating or writing end in a message and exit code 1.
constexpr const char* kUsage =
    "usage: stereoprobe-samples LEFT.bmp RIGHT.bmp [--width W] [--height H] [--seed S]\n"
    "                           [--background-shift I] [--square-shift I] [--square-size N]\n"
    "Writes a random-dot stereo pair (default 640 x 480). The right frame is the left one\n"
    "moved by the background shift (default -1: one pixel left), except a square in the\n"
    "middle that moves by the square shift (default -3).\n"
    "\n"
    "       stereoprobe-samples LEFT.bmp RIGHT.bmp --scene [--width W] [--height H] [--seed S]\n"
    "                           [--max-disparity D] [--noise N] [--vertical-shift R]\n"
    "                           [--right-turn A] [--ground-truth GT.pfm]\n"
    "Writes a textured scene instead: a slanted ground, a far wall with repeated stripes,\n"
    "objects facing the camera and slanted away from it, texture-less parts and occlusions.\n"
    "Its disparities lie in 0..D (default W / 8, at most W / 2); N is the sensor noise in\n"
    "levels (default 2). --ground-truth writes the true disparity of every left pixel as a\n"
    "little-endian PFM, bottom row first, +inf where it is unknown (hidden in the right frame,\n"
    "or matching outside it). --vertical-shift moves the right frame up by R rows (down when\n"
    "negative), and --right-turn turns it by A degrees about its centre (anticlockwise, at most\n"
    "10 either way), as a pair that is not quite rectified.\n"
    "\n"
    "       stereoprobe-samples --scene-folder DIR [--width W] [--height H] [--seed S]\n"
    "                           [--max-disparity D] [--noise N] [--vertical-shift R] [--right-turn A]\n"
    "Writes the scene as a Middlebury scene folder: im0.png and im1.png, calib.txt (focal\n"
    "length W pixels, principal point at the centre, baseline 100 mm, doffs 0, ndisp D + 1),\n"
    "disp0GT.pfm (the disparity of every left pixel) and mask0nocc.png (255 where the right\n"
    "camera sees the point, 128 where it does not). The folder is made when it is missing.\n"
    "\n"
    "--help prints this text, --version the version.\n";

// Holds the settings of both generators side by side, because the mode may be settled by a later
// argument than the sizes. Width, height and seed are therefore stored in both layouts.
struct Options {
  stereoprobe::samples::RandomDotLayout dots;
  stereoprobe::samples::SceneLayout scene;
  bool wantScene = false;
  std::string groundTruthPath;
  std::string sceneFolder;
};

// Applies one option that takes a value; value is null when the command line ends after the name.
// Returns false for an unknown name, a malformed value or one out of range, which main answers
// with the usage text. Limits that depend on several options are left to main, since the others
// may not have been read yet.
bool readOption(std::string_view name, const char* value, Options& options) {
  // With a missing or empty path this falls through, matches no name further down and so ends in
  // false.
  if (name == "--ground-truth" && value != nullptr && *value != '\0') {
    options.groundTruthPath = value;
    return true;
  }
  if (name == "--scene-folder" && value != nullptr && *value != '\0') {
    options.sceneFolder = value;
    return true;
  }
  if (name == "--right-turn") {
    const std::string_view text = value == nullptr ? "" : value;
    double degrees = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), degrees);
    // The whole text must be consumed: "5deg" parses as 5 but stops before the end, so it is
    // refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    options.scene.rightTurn = degrees;
    return true;
  }
  const auto number = stereoprobe::parseDecimal(value == nullptr ? "" : value);
  if (!number) return false;
  auto& layout = options.dots;
  // A failed range test moves on to the next names and reaches the final else, so --width 0 is
  // refused just like an unknown option.
  if (name == "--width" && *number >= 1) layout.width = options.scene.width = *number;
  else if (name == "--height" && *number >= 1) layout.height = options.scene.height = *number;
  else if (name == "--seed") layout.seed = options.scene.seed = static_cast<uint32_t>(*number);
  else if (name == "--background-shift") layout.backgroundShiftX = *number;
  else if (name == "--square-shift") layout.squareShiftX = *number;
  else if (name == "--square-size" && *number >= 0) layout.squareSize = *number;
  else if (name == "--max-disparity" && *number >= 1) options.scene.maxDisparity = *number;
  else if (name == "--noise" && *number >= 0) options.scene.noise = *number;
  else if (name == "--vertical-shift") options.scene.verticalShift = *number;
  else return false;
  return true;
}

// The scene's frames and, when asked for, its ground truth (unknown pixels are +inf in the
// file, as a map's missing estimates are).
void writeScene(const Options& options, const std::string& left, const std::string& right) {
  using namespace stereoprobe::samples;
  // The scene is generated once, so the two frames and the ground truth describe the same
  // geometry. The frames are written first and stay on disk if the ground truth then fails.
  const StereoScene scene = stereoScene(options.scene);
  writeFile(left, encodeBmp(scene.left));
  writeFile(right, encodeBmp(scene.right));
  if (options.groundTruthPath.empty()) return;
  const stereoprobe::io::WriteVerdict written = stereoprobe::io::writePfm(
      options.groundTruthPath, scene.groundTruth, options.scene.width, options.scene.height);
  // writePfm reports failure in its result; throwing it here gives it the same message and exit
  // code 1 as a failed writeFile.
  if (!written.written()) throw std::runtime_error(written.reason);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace stereoprobe::samples;
  Options options;
  std::string paths[2];
  int pathCount = 0;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    // --help and --version act as soon as they are reached: later arguments are not looked at, but
    // a bad one before them has already ended the program with 2.
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::fputs("stereoprobe-samples " STEREOPROBE_VERSION "\n", stdout);
      return 0;
    }
    if (arg == "--scene") {
      options.wantScene = true;
    } else if (arg.starts_with("--")) {
      // The next argument is taken as the value whatever it looks like, so negative numbers such
      // as --square-shift -3 work. The ++k below then skips it, or it would be read again as a
      // path or an option.
      if (!readOption(arg, k + 1 < argc ? argv[k + 1] : nullptr, options)) {
        std::fputs(kUsage, stderr);
        return 2;
      }
      ++k;
    } else if (pathCount < 2) {
      // Paths are told from options by the leading "--" alone and may stand anywhere between them;
      // the first is the left file, the second the right.
      paths[pathCount++] = std::string(arg);
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  const RandomDotLayout& layout = options.dots;
  // Checked after the loop because the limits relate options to each other in any order: width 640
  // allows disparities up to 320, and height 480 allows vertical shifts from -479 to 479. A turn
  // given as "nan" fails too, since its comparison is false.
  const bool sceneFits = options.scene.width >= kMinSceneSize && options.scene.height >= kMinSceneSize &&
                         options.scene.maxDisparity <= options.scene.width / 2 &&
                         options.scene.noise <= 64 &&
                         std::abs(options.scene.verticalShift) < options.scene.height &&
                         std::abs(options.scene.rightTurn) <= kMaxRightTurn;
  const bool toFolder = !options.sceneFolder.empty();
  // The dot pair has no ground truth to write, so that option is refused without --scene. The
  // square must fit the frame even at its default size: --width 100 alone fails, because 160 is
  // larger.
  const bool layoutFits = options.wantScene || toFolder
                              ? sceneFits
                              : options.groundTruthPath.empty() && layout.squareSize <= layout.width &&
                                    layout.squareSize <= layout.height;
  // A folder brings its own file names and disparity map, so it excludes --scene and
  // --ground-truth, and below it requires that no paths are given.
  const bool sceneAlone = !(toFolder && (options.wantScene || !options.groundTruthPath.empty()));
  if (pathCount != (toFolder ? 0 : 2) || !layoutFits || !sceneAlone) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Writing is not undone on failure: if the second file of a pair cannot be written, the first
  // one remains.
  try {
    if (toFolder) {
      writeSceneFolder(options.sceneFolder, options.scene);
      return 0;
    }
    if (options.wantScene) {
      writeScene(options, paths[0], paths[1]);
      return 0;
    }
    const StereoImages pair = randomDotPair(layout);
    writeFile(paths[0], encodeBmp(pair.left));
    writeFile(paths[1], encodeBmp(pair.right));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "stereoprobe-samples: %s\n", error.what());
    return 1;
  }
  return 0;
}
