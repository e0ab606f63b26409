#include "engine/confidence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "engine/decision.h"
#include "engine/most_confident.h"
#include "tests/engine/literal_regions.h"

namespace stereoprobe::engine {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int32_t kNoRival = std::numeric_limits<int32_t>::max();

// Costs held for a DecisionCosts to point into.
struct Costs {
  std::vector<int32_t> best, rival, curvature;
  DecisionCosts view() const { return {best, rival, curvature}; }
};

TEST(ConfidenceMap, ReadsTheDecisionsOwnCosts) {
  struct Case {
    const char* name;
    int32_t dmin, dmax, winner, minus, best, plus, rival;
    float ratio, cost, curvature;
  } const kCases[] = {
      {"inside the range", 0, 9, 4, 30, 10, 50, 25, 2.5f, -10, 60},
      {"at its first disparity the right neighbour stands in", 0, 9, 0, 0, 10, 50, 25, 2.5f, -10, 80},
      {"at its last the left one does", 0, 9, 9, 30, 10, 0, 25, 2.5f, -10, 40},
      {"a range of one disparity has no curvature", 3, 3, 3, 0, 10, 0, kNoRival, kInf, -10, 0},
      {"no rival is the most confident ratio", 0, 2, 1, 12, 10, 11, kNoRival, kInf, -10, 3},
      {"a perfect winner before a rival of 0", 0, 9, 5, 0, 0, 0, 0, 1, 0, 0},
      {"a perfect winner before a costly rival", 0, 9, 5, 7, 0, 7, 4, kInf, 0, 14},
      {"a flat curve around a winner has curvature 0", 0, 9, 5, 10, 10, 10, 10, 1, -10, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The curvature as the engine gives it, from d* and the costs beside it.
    const Costs costs{{c.best}, {c.rival}, {detail::curvatureOf(c.winner, c.dmin, c.dmax, c.minus, c.best, c.plus)}};

    EXPECT_EQ(std::vector<float>{c.ratio}, confidenceMap(Confidence::Ratio, costs.view()));
    EXPECT_EQ(std::vector<float>{c.cost}, confidenceMap(Confidence::Cost, costs.view()));
    EXPECT_EQ(std::vector<float>{c.curvature}, confidenceMap(Confidence::Curvature, costs.view()));
  }
}

// 40 pixels on 2 rows of 20, every estimate 1 off a truth of 10 but the bad ones 5 off. The
// cost confidence (-C) orders them by C; equal C in the order of rows from the top.
struct Ranked {
  GroundTruth truth{20, 2, std::vector<float>(40, 10)};
  std::vector<float> map = std::vector<float>(40, 11);
  Costs costs{std::vector<int32_t>(40, 0), std::vector<int32_t>(40, 0), std::vector<int32_t>(40, 0)};
};

TEST(Sparsification, CountsTheBadAmongTheMostConfidentAtEachStep) {
  // C = 0 for the top row (Y 2), 1 for the bottom; the bad pixels: X 1 and 2 of the top row,
  // X 20 of the bottom. Steps take 2 pixels each: the first step holds both bad top pixels,
  // the last bad pixel joins at the last step.
  Ranked r;
  for (int32_t x = 0; x < 20; ++x) r.costs.best[size_t(x)] = 1;
  r.map[20] = r.map[21] = r.map[19] = 15;

  const Sparsification s = sparsificationOf(Confidence::Cost, r.map, r.truth, r.costs.view(), 2.0);

  EXPECT_EQ(40, s.pixels);
  EXPECT_EQ(3, s.bad);
  std::array<double, kSparsificationSteps> curve{};
  for (int32_t i = 1; i <= 20; ++i) curve[size_t(i - 1)] = 100.0 * (i == 20 ? 3 : 2) / (2 * i);
  EXPECT_EQ(curve, s.curve);
  std::array<double, kSparsificationSteps> optimal{};
  optimal[18] = 100.0 * 1 / 38;
  optimal[19] = 100.0 * 3 / 40;
  EXPECT_EQ(optimal, s.optimal);
  double area = curve[0] / 2;
  for (size_t i = 1; i < 19; ++i) area += curve[i];
  EXPECT_EQ((area + curve[19] / 2) / 20, s.area);
  EXPECT_EQ((optimal[18] + optimal[19] / 2) / 20, s.optimalArea);
}

TEST(Sparsification, BreaksTiesByRowsFromTheTopThenPixelsFromTheLeft) {
  // Every confidence equal: the first step (2 pixels) is X 1 and 2 of the top row (Y 2), which
  // the layout stores second.
  struct Case {
    const char* name;
    size_t badAt;  // in the maps' layout, bottom row first
    double firstStep;
  } const kCases[] = {
      {"the top row's first pixel comes first", 20, 50},
      {"its second too", 21, 50},
      {"its third does not", 22, 0},
      {"the bottom row's first pixel comes after the top row", 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Ranked r;
    r.map[c.badAt] = 15;

    const Sparsification s = sparsificationOf(Confidence::Ratio, r.map, r.truth, r.costs.view(), 2.0);

    EXPECT_EQ(c.firstStep, s.curve[0]);
  }
}

TEST(Sparsification, LeavesHolesAndUnknownTruthOutAndHasNoPointOverNoPixels) {
  // 10 pixels: a hole and an unknown truth leave 8, fewer than the 20 steps.
  GroundTruth truth{10, 1, std::vector<float>(10, 10)};
  truth.disparity[3] = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> map(10, 10);
  map[6] = kInf;
  const Costs costs{std::vector<int32_t>(10, 1), std::vector<int32_t>(10, 2), std::vector<int32_t>(10, 0)};

  const Sparsification s = sparsificationOf(Confidence::Curvature, map, truth, costs.view(), 2.0);

  EXPECT_EQ(8, s.pixels);
  EXPECT_TRUE(std::isnan(s.curve[1]));  // k_2 = floor(2 x 8 / 20) = 0
  EXPECT_EQ(0, s.curve[2]);             // k_3 = 1
  EXPECT_TRUE(std::isnan(s.area));
}

// Random costs whose confidences crowd into few 16-bit buckets or spread over many, with
// heavy ties, against the whole literal sort.
TEST(Sparsification, MatchesTheLiteralSortOnRandomCosts) {
  struct Case {
    const char* name;
    int32_t largestCost;
    int32_t pixels;
  } const kCases[] = {
      {"few distinct costs: every cut inside a tie", 3, 5000},
      {"costs in one bucket of the upper bits", 60000, 20000},
      {"costs over many buckets", 80'000'000, 20000},
      {"exactly 20 pixels", 1000, 20},
      {"a number of pixels no step divides", 50, 1237},
  };
  std::mt19937 random(5);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const int32_t width = 50, height = (c.pixels + width - 1) / width;
    const size_t pixels = size_t(width) * height;
    std::uniform_int_distribution<int32_t> cost(0, c.largestCost), disparity(0, 9), coin(0, 3);
    GroundTruth truth{width, height, std::vector<float>(pixels, 5)};
    std::vector<float> map(pixels);
    Costs costs;
    for (size_t at = 0; at < pixels; ++at) {
      map[at] = at >= size_t(c.pixels) ? kInf : float(disparity(random));
      const int32_t best = cost(random);
      costs.best.push_back(best);
      costs.rival.push_back(coin(random) == 0 ? kNoRival : best + cost(random) / 4);
      costs.curvature.push_back(detail::curvatureOf(disparity(random), 0, 9, best + cost(random) / 2, best,
                                                    best + cost(random) / 2));
    }
    for (const Confidence kind : {Confidence::Ratio, Confidence::Cost, Confidence::Curvature}) {
      SCOPED_TRACE(int(kind));
      const Sparsification expected = testing::literalSparsification(kind, map, truth, costs.view(), 2.0);

      const Sparsification actual = sparsificationOf(kind, map, truth, costs.view(), 2.0);

      EXPECT_EQ(expected.pixels, actual.pixels);
      EXPECT_EQ(expected.bad, actual.bad);
      EXPECT_EQ(expected.curve, actual.curve);
      EXPECT_EQ(expected.optimal, actual.optimal);
      EXPECT_EQ(expected.area, actual.area);
      EXPECT_EQ(expected.optimalArea, actual.optimalArea);
    }
  }
}

// Keys that part in the upper bits or in the lower bits of the span they cover (a span of
// fewer than 2^16 values is read whole, a wider one by its upper 16 bits first and then the
// bits below), or at none (equal keys, taken in their order), and the extremes, against a whole
// stable sort.
TEST(BadAmongLargestKeys, CountsAsAWholeSortDoesWhereverTheKeysPart) {
  struct Case {
    const char* name;
    std::vector<uint32_t> values;  // drawn from, with repeats
  } const kCases[] = {
      {"apart in the upper bits", {0x00000000u, 0x00100000u, 0x7FF00000u, 0xFFF00000u}},
      {"apart in the middle bits", {0x12300000u, 0x12300400u, 0x123FFC00u}},
      {"apart in the last bits", {0x12345000u, 0x12345001u, 0x123453FFu}},
      {"all equal", {0xABCDEF01u}},
      {"the extremes", {0u, 1u, 0xFFFFFFFEu, 0xFFFFFFFFu}},
      {"a span of 2^16 values far from zero", {0x80000000u, 0x8000FFFFu, 0x80001234u, 0x80001235u}},
      {"a span one past 2^16: two levels that part at the last bit", {5u, 6u, 5u + 0x8000u, 5u + 0x10000u}},
      {"a wide span parting only in its last bits", {0u, 0xFFFFFFFFu, 0x12345678u, 0x12345679u, 0x1234567Bu}},
  };
  std::mt19937 random(9);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::uniform_int_distribution<size_t> pick(0, c.values.size() - 1);
    // A pixel in four not counted, one in four bad: an uncounted key may widen the span or
    // sit among the cuts, and must not count.
    std::uniform_int_distribution<int> coin(0, 3);
    std::vector<uint32_t> keys;
    std::vector<uint8_t> verdicts;
    for (int i = 0; i < 997; ++i) {
      keys.push_back(c.values[pick(random)]);
      const int toss = coin(random);
      verdicts.push_back(toss == 0 ? verdict::kNotCounted : toss == 1 ? verdict::kBad : verdict::kGood);
    }
    std::vector<size_t> order;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (verdicts[i] != verdict::kNotCounted) order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] > keys[b]; });
    const auto counted = int64_t(order.size());
    const std::vector<int64_t> ks = {0, 1, 2, 49, counted / 2, counted - 1, counted};
    std::vector<int64_t> expected;
    for (const int64_t k : ks) {
      int64_t count = 0;
      for (int64_t j = 0; j < k; ++j) count += verdicts[order[size_t(j)]] == verdict::kBad;
      expected.push_back(count);
    }

    EXPECT_EQ(expected, badAmongLargestKeys(keys, verdicts, ks));
  }
}

}  // namespace
}  // namespace stereoprobe::engine
