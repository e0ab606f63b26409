// stereoprobe-disparity --regions, --cause-image and --confidence-out against the figures the
// window computes in its own process (engine::mapRegionsOf over the engine's map).
#include <gtest/gtest.h>

#include <QImage>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stereo_pair.h"
#include "engine/confidence.h"
#include "engine/disparity.h"
#include "engine/frame_sums.h"
#include "engine/map_regions.h"
#include "engine/names.h"
#include "engine/pair_view.h"
#include "engine/snapshot.h"
#include "io/frame_decoder.h"
#include "io/ground_truth.h"
#include "io/map_files.h"
#include "io/scene_folder.h"
#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe {
namespace {

using testing::ProcessResult;
using testing::TempDir;
namespace names = engine::names;

// Shared by the generator, which draws the scene at this size, and by the mask loader, which is
// told the size to expect.
constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 64;

ProcessResult runTool(const std::vector<std::string>& arguments) {
  return testing::runProcess(STEREOPROBE_DISPARITY_EXE, arguments);
}

// A generated scene folder (range 0..16 from its ndisp) and what the window makes of it.
struct Scene {
  // Declared before folder because members are initialised in declaration order and folder's
  // initialiser calls dir.path().
  TempDir dir;
  std::string folder = dir.path("Scene");
  engine::StereoSnapshot frames;
  engine::GroundTruth truth;
  engine::OcclusionMask mask;
  // Writes the folder, then reads it back through the io loaders, so the expected figures start
  // from the same files the tool is given. The fixed seed makes each Scene hold the same pixels.
  Scene() {
    samples::writeSceneFolder(folder, {.width = kWidth, .height = kHeight, .seed = 6, .maxDisparity = 16});
    PairPtr pair = allocateZeroedPair();
    initialisePair(*pair);
    io::loadFrameFile(folder + "/im0.png", *pair, Side::Left);
    io::loadFrameFile(folder + "/im1.png", *pair, Side::Right);
    // Taken only after both frames are loaded, as the snapshot is what map() and regions() compute
    // from.
    frames = engine::StereoSnapshot::take(engine::sampleViewOf(*pair, Side::Left),
                                          engine::sampleViewOf(*pair, Side::Right));
    // value() throws when the file gave no truth, which stops the test here instead of letting it
    // compare figures without one.
    truth = io::loadGroundTruthFile(folder + "/disp0GT.pfm").truth.value();
    mask = io::loadOcclusionMaskFile(folder + "/mask0nocc.png", {kWidth, kHeight}).mask.value();
  }
  // Runs the engine in this process with regionExtras(), since the result is handed on to
  // mapRegionsOf and decisionCostsOf and not used for its disparities alone. std::get throws if
  // the engine returned something other than a result.
  engine::DisparityResult map(const engine::MatchParams& params) const {
    return std::get<engine::DisparityResult>(
        engine::computeDisparity(frames, params, engine::regionExtras(), {}, nullptr));
  }
  // Without the mask a null pointer is passed, and occlusion then comes from the truth. The flag
  // must match the command line under test: --scene finds the folder's mask, frames given one by
  // one bring none.
  engine::MapRegions regions(const engine::DisparityResult& map, bool withMask,
                             const engine::RegionRules& rules, engine::HolesMode holes) const {
    return engine::mapRegionsOf(engine::frameSumsOf(frames, engine::StereoSnapshot::Frame::Left), map, truth,
                                withMask ? &mask : nullptr, rules, holes);
  }
};

// JSON has no NaN or infinity, so those become null. Seventeen significant digits are enough to
// give back the same double, for example 0.1 prints as 0.10000000000000001. The longest result,
// with sign, point and a three-digit exponent, is 24 characters and fits the buffer.
std::string number(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// The three objects as the JSON must hold them, written out here from the figures.
std::string expectedJson(const engine::MapRegions& f, const std::string& bad) {
  // The names stand in the index order of report.regions, so reordering either side would put
  // figures under the wrong key. The key of the percentage comes from the caller because it
  // carries the threshold, as in bad_2 or bad_0.5.
  const char* regionKeys[] = {"all", "nonocc", "occluded", "textureless", "discontinuity"};
  std::string json = "\"regions\": {";
  for (size_t r = 0; r < 5; ++r) {
    json += std::string(r == 0 ? "" : ", ") + "\"" + regionKeys[r] + "\": {\"pixels\": " +
            std::to_string(f.report.regions[r].pixels) + ", \"" + bad + "\": " +
            number(f.report.regions[r].badPercent()) + "}";
  }
  // Same rule as for the regions: position c names report.causes[c], a plain count without a
  // percentage.
  const char* causeKeys[] = {"occluded", "discontinuity", "textureless", "ambiguous", "other"};
  json += "}, \"causes\": {";
  for (size_t c = 0; c < 5; ++c) {
    json += std::string(c == 0 ? "" : ", ") + "\"" + causeKeys[c] + "\": " + std::to_string(f.report.causes[c]);
  }
  // Position k names sparsification[k]. Each entry has its two areas and then the whole curve,
  // whose length is taken from the figures.
  const char* confidenceKeys[] = {"ratio", "cost", "curvature"};
  json += "}, \"sparsification\": {";
  for (size_t k = 0; k < 3; ++k) {
    const engine::Sparsification& s = f.sparsification[k];
    json += std::string(k == 0 ? "" : ", ") + "\"" + confidenceKeys[k] + "\": {\"auc\": " + number(s.area) +
            ", \"auc_optimal\": " + number(s.optimalArea) + ", \"curve\": [";
    for (size_t i = 0; i < s.curve.size(); ++i) json += (i == 0 ? "" : ", ") + number(s.curve[i]);
    json += "]}";
  }
  // The first brace closes sparsification, the second the object the tool prints around
  // everything. These three objects must therefore be the last in the tool's line.
  return json + "}}\n";
}

// Each case states one setting twice, as command line arguments and as engine parameters, and
// compares the tool's text with the text built from the engine's figures.
TEST(RegionsTool, JsonHoldsTheWindowsFiguresForEachMethodRuleAndHolesMode) {
  Scene scene;
  engine::MatchParams census;
  // No case passes --max-disparity: the tool has to find 16 from the folder's ndisp, while the
  // parameters here must say it outright.
  census.maxDisparity = 16;
  census.radius = 0;
  census.cost = engine::CostKind::Census;
  census.aggregation = engine::Aggregation::Sgm8;
  const engine::MatchParams plain{.maxDisparity = 16};
  engine::MatchParams unique = plain;
  unique.uniquenessPercent = 5;
  // Arguments and params, rules and holes describe the same run, so a change to one needs the same
  // change in the other. badKey follows badThreshold: 0.5 gives bad_0.5, and the cases that leave
  // it alone expect bad_2.
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    engine::MatchParams params;
    bool mask;
    engine::RegionRules rules;
    engine::HolesMode holes;
    std::string badKey;
  } const kCases[] = {
      {"the plain rule", {}, plain, true, {}, engine::HolesMode::Bad, "bad_2"},
      {"census and SGM-8", {"--cost", "census", "--radius", "0", "--aggregation", "sgm8"}, census, true, {},
       engine::HolesMode::Bad, "bad_2"},
      {"holes not counted, every rule moved",
       {"--uniqueness", "5", "--holes", "exclude", "--bad-threshold", "0.5", "--textureless-width", "2",
        "--textureless-threshold", "6", "--discontinuity-gap", "1.5", "--discontinuity-width", "2",
        "--ambiguity", "25"},
       unique, true,
       {.badThreshold = 0.5, .texturelessWidth = 2, .texturelessThreshold = 6, .discontinuityGap = 1.5,
        .discontinuityWidth = 2, .ambiguityPercent = 25},
       engine::HolesMode::Exclude, "bad_0.5"},
      {"holes filled", {"--uniqueness", "5", "--holes", "fill"}, unique, true, {}, engine::HolesMode::Fill, "bad_2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments = {"--scene", scene.folder, "--regions", "--json"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const engine::DisparityResult map = scene.map(c.params);

    const ProcessResult result = runTool(arguments);

    ASSERT_EQ(0, result.exitCode) << result.err;
    const std::string expected = expectedJson(scene.regions(map, c.mask, c.rules, c.holes), c.badKey);
    // What comes before the regions is skipped; from there to the end of the output the text must
    // match exactly. The assertion comes first because substr throws when given npos.
    const size_t at = result.out.find("\"regions\": {");
    ASSERT_NE(std::string::npos, at) << result.out;
    EXPECT_EQ(expected, result.out.substr(at));
  }
}

// Without a mask the truth says which pixels are occluded; the picture and the confidence are
// the window's causes and the engine's costs, pixel for pixel.
TEST(RegionsTool, FramesWithATruthWriteTheCausesPictureAndTheConfidence) {
  Scene scene;
  // Both values are repeated as arguments below. The frames are passed without a calibration, so
  // the tool has no ndisp to take the range from.
  const engine::MatchParams params{.radius = 3, .maxDisparity = 20};
  const engine::DisparityResult map = scene.map(params);
  // Computed once, outside the loop, because the kind of confidence changes only the file written
  // and not the regions or causes.
  const engine::MapRegions figures = scene.regions(map, false, {}, engine::HolesMode::Bad);
  for (const engine::Confidence kind : {engine::Confidence::Ratio, engine::Confidence::Curvature}) {
    SCOPED_TRACE(names::of(kind).word);
    // Both rounds use the same two paths, so the second run writes over the files of the first.
    const std::string causes = scene.dir.path("causes.png"), confidence = scene.dir.path("conf.pfm");

    const ProcessResult result =
        runTool({scene.folder + "/im0.png", scene.folder + "/im1.png", "--gt", scene.folder + "/disp0GT.pfm",
                 "--radius", "3", "--max-disparity", "20", "--regions", "--json", "--cause-image", causes,
                 "--confidence-out", confidence, "--confidence", names::of(kind).word});

    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(expectedJson(figures, "bad_2"), result.out.substr(result.out.find("\"regions\": {")));
    // QImage equality also compares the pixel format, so the decoded PNG is converted to RGB32
    // before the comparison.
    const QImage picture(QString::fromStdString(causes));
    EXPECT_EQ(io::causeImage(figures.causes, engine::frameSumsOf(scene.frames, engine::StereoSnapshot::Frame::Left)),
              picture.convertToFormat(QImage::Format_RGB32));
    // The confidence file is a PFM like a truth file, so the truth reader serves to read it back.
    const io::TruthLoad written = io::loadGroundTruthFile(confidence);
    ASSERT_TRUE(written.loaded()) << written.reason;
    const std::vector<float> values = engine::confidenceMap(kind, engine::decisionCostsOf(map));
    std::vector<uint32_t> expectedBits, writtenBits;
    for (size_t k = 0; k < values.size(); ++k) {
      // The truth reader takes +inf for unknown (NaN): compare what is finite, and where.
      expectedBits.push_back(std::isfinite(values[k]) ? std::bit_cast<uint32_t>(values[k]) : 0u);
      // Finite values are compared by their bits, so a difference in the last place counts; 1.5
      // becomes 0x3FC00000 on both sides.
      writtenBits.push_back(std::isfinite(written.truth->disparity[k]) ? std::bit_cast<uint32_t>(written.truth->disparity[k]) : 0u);
    }
    EXPECT_EQ(expectedBits, writtenBits);
  }
}

// Without --json the figures go to stderr as tables and stdout stays empty. The expected text is
// built line by line with the same widths and decimals.
TEST(RegionsTool, SummaryTabulatesTheRegionsCausesAndAreas) {
  Scene scene;
  const engine::MatchParams params{.maxDisparity = 16};
  const engine::MapRegions f = scene.regions(scene.map(params), true, {}, engine::HolesMode::Bad);
  // The name is padded to 14 columns, one more than "discontinuity" needs. The cast is there
  // because %lld wants a long long, and int64_t may be a different type.
  const auto row = [](const char* name, int64_t pixels, double percent) {
    char line[96];
    std::snprintf(line, sizeof line, "  %-14s %10lld px %8.2f %%\n", name, static_cast<long long>(pixels), percent);
    return std::string(line);
  };
  std::string expected = "regions (bad 2.0):\n";
  const char* regionKeys[] = {"all", "nonocc", "occluded", "textureless", "discontinuity"};
  for (size_t r = 0; r < 5; ++r) expected += row(regionKeys[r], f.report.regions[r].pixels, f.report.regions[r].badPercent());
  // Region 0 is "all", so this is the count of bad pixels in the whole map and the base of the
  // percentages below. It must not be 0, or the shares would be 0 / 0.
  const int64_t bad = f.report.regions[0].bad;
  expected += "causes of the " + std::to_string(bad) + " bad pixels:\n";
  const char* causeKeys[] = {"occluded", "discontinuity", "textureless", "ambiguous", "other"};
  // A cause's percentage is its share of the bad pixels, not of the map: 30 of 120 bad pixels
  // print as 25.00 %. The region rows above use each region's own badPercent().
  for (size_t c = 0; c < 5; ++c) expected += row(causeKeys[c], f.report.causes[c], 100.0 * double(f.report.causes[c]) / double(bad));
  char areas[128];
  // The summary prints one optimal area, taken from the ratio entry, where the JSON gives one for
  // each kind.
  std::snprintf(areas, sizeof areas, "  ratio %.2f %%, cost %.2f %%, curvature %.2f %%, optimal %.2f %%\n",
                f.sparsification[0].area, f.sparsification[1].area, f.sparsification[2].area,
                f.sparsification[0].optimalArea);
  expected += std::string("sparsification, the area under bad 2.0 against density:\n") + areas;

  const ProcessResult result = runTool({"--scene", scene.folder, "--regions"});

  ASSERT_EQ(0, result.exitCode) << result.err;
  EXPECT_EQ("", result.out);
  ASSERT_NE(std::string::npos, result.err.find("regions (")) << result.err;
  EXPECT_EQ(expected, result.err.substr(result.err.find("regions (")));
}

TEST(RegionsTool, ASceneWithoutTruthIsRefusedAndNothingWritten) {
  Scene scene;
  // Removed only after Scene has been built, as its constructor loads this file. The mask stays,
  // so the truth is the one thing lacking.
  std::filesystem::remove(scene.folder + "/disp0GT.pfm");
  const std::string out = scene.dir.path("map.pfm");

  const ProcessResult result = runTool({"--scene", scene.folder, "--regions", "--out", out});

  EXPECT_EQ(1, result.exitCode);
  // The whole of stderr is compared: a single line with no usage after it. The status is 1, as the
  // command line is well formed and the folder is what falls short.
  EXPECT_EQ("stereoprobe-disparity: --regions needs a ground truth; " + scene.folder + " has none\n", result.err);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace stereoprobe
