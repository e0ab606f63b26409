/*
 * Runs the check for vertical misalignment on generated pairs whose right frame is moved by a
 * known number of rows, and on a flat pair that offers nothing to match. One test repeats the
 * search with a plain, slow version, literalMatch, and demands the same points in the same order
 * for several thread counts. The statistics are tested apart from the search, through
 * rectificationFigures on hand-made offsets. The last test covers cancelling, progress and refused
 * parameters.
 */
#include "engine/rectification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/decision.h"
#include "engine/pair_view.h"
#include "engine_fixtures.h"
#include "tools/samples/scene.h"

namespace stereoprobe::engine {
namespace {

// The pair takes its size from the left image, so both images must have the same size.
StereoSnapshot snapshotOf(const samples::Image& left, const samples::Image& right) {
  PairPtr pair = testing::pairOfSize(left.width(), left.height());
  testing::fill(pair->LeftPixels, left);
  testing::fill(pair->RightPixels, right);
  return StereoSnapshot::take(sampleViewOf(*pair, Side::Left), sampleViewOf(*pair, Side::Right));
}

// The seed is fixed, so calls with different shifts differ in the right frame's vertical offset
// and not in the scene.
StereoSnapshot sceneSnapshot(int32_t verticalShift) {
  const samples::StereoScene scene = samples::stereoScene(
      {.width = 320, .height = 240, .seed = 5, .maxDisparity = 40, .verticalShift = verticalShift});
  return snapshotOf(scene.left, scene.right);
}

RectificationReport reportOf(const RectificationOutcome& outcome) {
  // Records the engine's reason first: on an error the std::get below throws, and its exception
  // would not tell why.
  if (const auto* error = std::get_if<EngineError>(&outcome)) ADD_FAILURE() << error->reason;
  return std::get<RectificationReport>(outcome);
}

// The generator's scene, its right frame moved by whole rows: the well-textured grid pixels find
// the shift. A few find another offset (pixels hidden from the right camera, windows cut by the
// frame's edge); the median does not move.
TEST(Rectification, FindsTheRowsTheRightFrameWasMovedBy) {
  const RectificationParams params{.radius = 4, .minDisparity = 0, .maxDisparity = 40};
  for (const int32_t shift : {0, 2, -3}) {
    SCOPED_TRACE(shift);

    const RectificationReport report = reportOf(checkRectification(sceneSnapshot(shift), params, {}, nullptr));

    // 320 / 16 = 20 columns by 240 / 16 = 15 rows, counted whether or not a grid pixel is
    // well-textured.
    EXPECT_EQ(20 * 15, report.gridPixels);
    EXPECT_GT(report.points.size(), 150u);  // most of the scene is textured
    const auto onShift = std::count_if(report.points.begin(), report.points.end(),
                                       [&](const RectificationPoint& p) { return p.dy == shift; });
    EXPECT_GE(double(onShift), 0.97 * double(report.points.size()));
    EXPECT_EQ(shift, report.dyMedian);
    // rowsOff drops the sign: a median of -3 gives 3.
    EXPECT_EQ(std::abs(shift), rowsOff(report));
  }
}

// The same search read literally: every window pixel looked up one by one with its own bounds
// test, every (dy, d) in the tie order, on a small frame with a dense grid reaching the edges.
struct LiteralMatch {
  int32_t d;
  int32_t dy;
  float ratio;
};

// x0 and y0 count from 0, unlike the grid's X and Y. The winner is sought over both offsets, its
// rival only along d at the winning dy.
LiteralMatch literalMatch(const StereoSnapshot& f, const RectificationParams& p, int32_t x0, int32_t y0) {
  auto sample = [&](StereoSnapshot::Frame frame, int32_t c, int32_t x, int32_t y) {
    return f.row(frame, c, y)[x];
  };
  auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < f.width() && y >= 0 && y < f.height(); };
  auto cost = [&](int32_t d, int32_t dy) {
    int32_t sum = 0;
    for (int32_t j = -p.radius; j <= p.radius; ++j) {
      for (int32_t i = -p.radius; i <= p.radius; ++i) {
        // A positive d looks further left in the right frame and a positive dy in a higher row
        // index: x0 = 2 with d = 7 gives column -5 at the window's centre, which is outside.
        const int32_t lx = x0 + i, ly = y0 + j, rx = x0 + i - d, ry = y0 + j + dy;
        if (!inside(lx, ly) || !inside(rx, ry)) {
          // A pixel missing from either frame is charged for rather than skipped, so windows cut
          // by the edge stay comparable. The charge is above 3 * 255 = 765, the largest difference
          // of three samples in 0..255.
          sum += 768;
          continue;
        }
        for (int32_t c = 0; c < 3; ++c) {
          sum += std::abs(sample(StereoSnapshot::Frame::Left, c, lx, ly) -
                          sample(StereoSnapshot::Frame::Right, c, rx, ry));
        }
      }
    }
    return sum;
  };
  LiteralMatch best{0, 0, 0};
  int32_t bestCost = std::numeric_limits<int32_t>::max();
  std::vector<int32_t> dys = {0};
  // For a maximum of 2 the order is 0, -1, 1, -2, 2. It settles ties, so reordering it changes the
  // expected points.
  for (int32_t k = 1; k <= p.maxVerticalOffset; ++k) dys.insert(dys.end(), {-k, k});
  for (const int32_t dy : dys) {
    for (int32_t d = p.minDisparity; d <= p.maxDisparity; ++d) {
      // Strictly less, so the first candidate keeps a tie: the offset earliest in dys, then the
      // lowest d.
      if (cost(d, dy) < bestCost) {
        bestCost = cost(d, dy);
        best = {d, dy, 0};
      }
    }
  }
  int32_t rival = detail::kNoRival;
  for (int32_t d = p.minDisparity; d <= p.maxDisparity; ++d) {
    // The winner's direct neighbours are no rivals: with best.d = 4, disparities 3, 4 and 5 are
    // passed over. If nothing else is in the range, rival stays kNoRival.
    if (std::abs(d - best.d) > 1) rival = std::min(rival, cost(d, best.dy));
  }
  // The ratio comes from the engine's own function, so this comparison tests the two costs fed
  // into it, not the formula.
  best.ratio = detail::peakRatioOf(bestCost, rival);
  return best;
}

TEST(Rectification, AgreesWithALiteralSearchAtEveryGridPixelAndThreadCount) {
  const samples::StereoScene scene = samples::stereoScene(
      {.width = 30, .height = 20, .seed = 8, .maxDisparity = 6, .verticalShift = 1});
  const StereoSnapshot frames = snapshotOf(scene.left, scene.right);
  const RectificationParams params{.radius = 2, .minDisparity = -3, .maxDisparity = 7,
                                   .maxVerticalOffset = 2, .gridStep = 3};
  std::vector<RectificationPoint> expected;
  // Y takes 3, 6 .. 18 and X 3, 6 .. 30: 6 rows of 10, the 60 grid pixels expected below. Row by
  // row is also the order the report must keep.
  for (int32_t y = 3; y <= 20; y += 3) {
    for (int32_t x = 3; x <= 30; x += 3) {
      const LiteralMatch m = literalMatch(frames, params, x - 1, y - 1);
      if (m.ratio >= kWellTexturedPeakRatio) expected.push_back({x, y, m.d, m.dy, m.ratio});
    }
  }
  // Guards against a comparison of two nearly empty lists, which would pass without proving much.
  ASSERT_GT(expected.size(), 10u);
  for (const int32_t threads : {1, 2, 3}) {
    SCOPED_TRACE(threads);

    const RectificationReport report = reportOf(checkRectification(frames, params, {}, nullptr, threads));

    EXPECT_EQ(60, report.gridPixels);
    // Must stop the test on a mismatch, because the loop indexes both lists by the expected size.
    ASSERT_EQ(expected.size(), report.points.size());
    for (size_t k = 0; k < expected.size(); ++k) {
      const RectificationPoint& e = expected[k];
      const RectificationPoint& a = report.points[k];
      EXPECT_EQ(e.x, a.x);
      EXPECT_EQ(e.y, a.y);
      EXPECT_EQ(e.disparity, a.disparity) << e.x << ", " << e.y;
      EXPECT_EQ(e.dy, a.dy) << e.x << ", " << e.y;
      EXPECT_EQ(e.peakRatio, a.peakRatio) << e.x << ", " << e.y;
    }
  }
}

// In the first case the sorted offsets are -1, 0, 2, 3: the median is (0 + 2) / 2 = 1, the mean
// size 6 / 4 = 1.5, and three of four are off by a row, 75 %. The share is of the points, not of
// the grid pixels.
TEST(Rectification, FiguresAreTheMedianTheMeanOfSizesAndTheShareOffByARow) {
  struct Case {
    std::vector<int32_t> offsets;
    double median;
    double meanAbs;
    double atLeastOne;
  } const kCases[] = {
      {{-1, 3, 0, 2}, 1, 1.5, 75},  // an even count: the middle two's mean
      {{2, 5, 2}, 2, 3, 100},
      {{0}, 0, 0, 0},
      {{-2, -1, -2}, -2, 5.0 / 3.0, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.median);
    std::vector<RectificationPoint> points;
    // Only dy varies; position, disparity and ratio are fixed fillers.
    for (const int32_t dy : c.offsets) points.push_back({16, 16, 3, dy, 2});

    const RectificationReport report = rectificationFigures(points, 10);

    EXPECT_EQ(10, report.gridPixels);
    EXPECT_EQ(c.offsets.size(), report.points.size());
    EXPECT_EQ(c.median, report.dyMedian);
    EXPECT_EQ(c.meanAbs, report.dyMeanAbs);
    EXPECT_EQ(c.atLeastOne, report.dyAtLeastOnePercent);
  }
}

TEST(Rectification, SaysNothingWithoutWellTexturedPixels) {
  // A plain grey pair: every curve is flat, no grid pixel is well-textured.
  const samples::Image grey(64, 48, {90, 90, 90});

  const RectificationReport none = reportOf(checkRectification(snapshotOf(grey, grey), {}, {}, nullptr));

  EXPECT_EQ(12, none.gridPixels);
  EXPECT_TRUE(none.points.empty());
  // NaN equals nothing, itself included, so EXPECT_EQ could not check these.
  EXPECT_TRUE(std::isnan(none.dyMedian));
  EXPECT_TRUE(std::isnan(none.dyMeanAbs));
  EXPECT_TRUE(std::isnan(none.dyAtLeastOnePercent));
  // No value at all, which keeps "cannot tell" apart from 0, an aligned pair.
  EXPECT_EQ(std::nullopt, rowsOff(none));
}

TEST(Rectification, StopsWhenAskedReportsRisingProgressAndRefusesBadParameters) {
  const StereoSnapshot frames = sceneSnapshot(0);
  std::atomic<bool> stop{false};
  std::vector<double> fractions;
  int32_t reportsAfterStop = 0;
  const ProgressCallback stopAtAThird = [&](double fraction) {
    // Tested before the flag is raised further down, so the report that raises it is not counted
    // as late.
    if (stop) ++reportsAfterStop;
    fractions.push_back(fraction);
    if (fraction > 0.33) stop = true;
  };
  const ProgressCallback record = [&](double fraction) { fractions.push_back(fraction); };

  const RectificationOutcome stopped = checkRectification(frames, {}, stopAtAThird, &stop, 1);
  // Read before the clear: the next run records into the same vector.
  const size_t reportsBeforeStop = fractions.size();
  fractions.clear();
  // record appends without a lock, so with two threads the test relies on progress calls that do
  // not overlap.
  const RectificationOutcome finished = checkRectification(frames, {.maxDisparity = 40}, record, nullptr, 2);
  const RectificationOutcome invalid = checkRectification(frames, {.maxVerticalOffset = 17}, {}, nullptr);
  const RectificationOutcome badRange = checkRectification(frames, {.minDisparity = 5, .maxDisparity = 4}, {}, nullptr);

  ASSERT_TRUE(std::holds_alternative<EngineError>(stopped));
  EXPECT_EQ(EngineStatus::Cancelled, std::get<EngineError>(stopped).status);
  EXPECT_LT(reportsBeforeStop, 150u);  // 300 grid pixels: it ended soon after the request
  // One thread: the grid pixel in hand ends at its next vertical offset, unreported, and no
  // other starts; the work between two reads of the request is one offset's costs.
  EXPECT_EQ(0, reportsAfterStop);
  ASSERT_TRUE(std::holds_alternative<RectificationReport>(finished));
  // Equal neighbours pass too: progress may repeat a fraction but not fall back.
  EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
  EXPECT_EQ(1.0, fractions.back());
  ASSERT_TRUE(std::holds_alternative<EngineError>(invalid));
  EXPECT_EQ("vertical offset 17 is outside 0..16", std::get<EngineError>(invalid).reason);
  EXPECT_EQ(EngineStatus::InvalidParams, std::get<EngineError>(invalid).status);
  EXPECT_EQ("minimum disparity 5 is above the maximum 4", std::get<EngineError>(badRange).reason);
}

}  // namespace
}  // namespace stereoprobe::engine
