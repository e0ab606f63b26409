#include "engine/regions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/decision.h"
#include "engine/large_buffer.h"
#include "engine/step_test.h"

namespace stereoprobe::engine {

namespace {

void require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

size_t pixelsOf(int32_t width, int32_t height) { return size_t(width) * size_t(height); }

// The sums of a per-pixel value over the (2r + 1)^2 window around each pixel of a row,
// clipped to the frame, handed to visit(y, sums) row by row: running sums down the columns,
// then along the row as differences of the row's running total. valuesOf(y, out) writes row
// y's values, kept in a ring of the 2r + 2 rows the window needs until they leave it. int32: a
// window of 41 x 41 values of at most 768^2 (a texture measure) sums to below 10^9.
template <typename Values, typename Visit>
void forEachWindowRow(int32_t width, int32_t height, int32_t r, Values valuesOf, Visit visit) {
  const int32_t ringRows = 2 * r + 2;
  std::vector<int32_t> columns(size_t(width), 0), sums(size_t(width), 0), ring(size_t(ringRows) * width);
  std::vector<int32_t> total(size_t(width) + 1, 0);  // total[x]: the columns left of x
  const auto ringRow = [&](int32_t y) { return ring.data() + size_t(y % ringRows) * width; };
  const auto enter = [&](int32_t y) {
    int32_t* row = ringRow(y);
    valuesOf(y, row);
    for (int32_t x = 0; x < width; ++x) columns[size_t(x)] += row[x];
  };
  for (int32_t y = 0; y < std::min(r, height); ++y) enter(y);
  for (int32_t y = 0; y < height; ++y) {
    if (y + r < height) enter(y + r);
    if (y - r - 1 >= 0) {
      const int32_t* row = ringRow(y - r - 1);
      for (int32_t x = 0; x < width; ++x) columns[size_t(x)] -= row[x];
    }
    for (int32_t x = 0; x < width; ++x) total[size_t(x) + 1] = total[size_t(x)] + columns[size_t(x)];
    // Inside, the window spans whole: one subtraction of two running totals a pixel.
    const int32_t insideFirst = std::min(r, width), insideEnd = std::max(insideFirst, width - r);
    for (int32_t x = insideFirst; x < insideEnd; ++x) sums[size_t(x)] = total[size_t(x + r + 1)] - total[size_t(x - r)];
    // Near the ends, the window clipped to the frame.
    for (int32_t x = 0; x < width; ++x) {
      if (x == insideFirst) x = insideEnd;
      if (x >= width) break;
      sums[size_t(x)] = total[size_t(std::min(x + r + 1, width))] - total[size_t(std::max(x - r, 0))];
    }
    visit(y, sums.data());
  }
}

// How many of 0..size - 1 lie within r of i.
int64_t clippedSpan(int32_t i, int32_t r, int32_t size) {
  return std::min(i + r, size - 1) - std::max(i - r, 0) + 1;
}

// The right column X - round(d) that the left pixel X with the finite disparity d matches,
// round(v) = floor(v + 0.5); a column outside the frame comes back as 0 or width + 1. A frame is
// at most a few thousand pixels wide, so beyond 2^20 either way the column is far outside.
int32_t matchedColumn(int32_t x, int32_t width, float d) {
  const double v = double(d) + 0.5;
  if (v >= double(1 << 20)) return 0;
  if (v <= -double(1 << 20)) return width + 1;
  int32_t rounded = static_cast<int32_t>(v);  // toward zero; one less below zero makes it floor
  if (double(rounded) > v) --rounded;
  return std::clamp(x - rounded, 0, width + 1);
}

void markOccludedFromTruth(const GroundTruth& truth, std::vector<uint8_t>& flags) {
  const int32_t width = truth.width;
  std::vector<float> nearest(size_t(width) + 2);  // per right column m: the largest true d
  std::vector<int32_t> column(static_cast<size_t>(width));
  for (int32_t y = 0; y < truth.height; ++y) {
    const float* row = truth.disparity.data() + size_t(y) * width;
    std::fill(nearest.begin(), nearest.end(), -std::numeric_limits<float>::infinity());
    for (int32_t x = 1; x <= width; ++x) {
      if (!std::isfinite(row[x - 1])) continue;
      const int32_t m = column[size_t(x - 1)] = matchedColumn(x, width, row[x - 1]);
      nearest[size_t(m)] = std::max(nearest[size_t(m)], row[x - 1]);
    }
    for (int32_t x = 1; x <= width; ++x) {
      const float d = row[x - 1];
      if (!std::isfinite(d)) continue;
      const int32_t m = column[size_t(x - 1)];
      // In double: d + 1 is exact there, as the rule reads it.
      if (m < 1 || m > width || double(nearest[size_t(m)]) > double(d) + 1) {
        flags[size_t(y) * width + x - 1] |= region::kOccluded;
      }
    }
  }
}

void markTextureless(const FrameSums& left, const RegionRules& rules, std::vector<uint8_t>& flags) {
  const int32_t width = left.width, height = left.height;
  std::vector<int32_t> steps(size_t(std::max(width - 1, 0)));  // |g(X + 1) - g(X)|
  const auto squaresOf = [&](int32_t y, int32_t* out) {    // h^2 <= 768^2
    const int16_t* g = left.sum.data() + size_t(y) * width;
    for (int32_t x = 0; x + 1 < width; ++x) steps[size_t(x)] = std::abs(int32_t{g[x + 1]} - g[x]);
    if (width == 1) out[0] = 0;
    if (width < 2) return;
    out[0] = steps[0] * steps[0];
    for (int32_t x = 1; x + 1 < width; ++x) {
      const int32_t h = std::max(steps[size_t(x - 1)], steps[size_t(x)]);
      out[x] = h * h;
    }
    out[width - 1] = steps[size_t(width - 2)] * steps[size_t(width - 2)];
  };
  const int32_t w = rules.texturelessWidth;
  // In int32: (3t)^2 <= 765^2 and a window holds at most 41 x 41 pixels, below 10^9 together.
  const int32_t limit = (3 * rules.texturelessThreshold) * (3 * rules.texturelessThreshold);
  std::vector<int32_t> columnLimit(static_cast<size_t>(width));  // (3t)^2 x the window's columns
  for (int32_t x = 0; x < width; ++x) columnLimit[size_t(x)] = limit * int32_t(clippedSpan(x, w, width));
  forEachWindowRow(width, height, w, squaresOf, [&](int32_t y, const int32_t* sums) {
    const auto rows = int32_t(clippedSpan(y, w, height));
    uint8_t* row = flags.data() + size_t(y) * width;
    const int32_t* limits = columnLimit.data();
    for (int32_t x = 0; x < width; ++x) row[x] |= uint8_t(sums[x] < rows * limits[x]) * region::kTextureless;
  });
}

void markDiscontinuities(const GroundTruth& truth, const RegionRules& rules, std::vector<uint8_t>& flags) {
  const int32_t width = truth.width, height = truth.height;
  const float* d = truth.disparity.data();
  // Both known and at least the gap apart.
  const detail::StepTest steep(rules.discontinuityGap, true);
  std::vector<uint8_t> across(static_cast<size_t>(width) + 1, 0);  // steep(X - 1, X), 0 at the ends
  std::vector<uint8_t> edges(static_cast<size_t>(width));
  const auto edgesOf = [&](int32_t y, int32_t* out) {
    const float* row = d + size_t(y) * width;
    std::fill(edges.begin(), edges.end(), uint8_t{0});
    if (width > 1) steep.orInto(row, row + 1, width - 1, across.data() + 1);
    if (y > 0) steep.orInto(row, row - width, width, edges.data());
    if (y + 1 < height) steep.orInto(row, row + width, width, edges.data());
    for (int32_t x = 0; x < width; ++x) out[x] = edges[size_t(x)] | across[size_t(x)] | across[size_t(x + 1)];
    std::fill(across.begin(), across.end(), uint8_t{0});
  };
  forEachWindowRow(width, height, rules.discontinuityWidth, edgesOf, [&](int32_t y, const int32_t* near) {
    uint8_t* row = flags.data() + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      const bool seen = (row[x] & (region::kKnown | region::kOccluded)) == region::kKnown;
      row[x] |= uint8_t(seen & (near[x] > 0)) * region::kDiscontinuity;
    }
  });
}

std::string outside(const char* option, int32_t value, int32_t last) {
  return std::string(option) + " " + std::to_string(value) + " is outside 0.." + std::to_string(last);
}

}  // namespace

std::optional<std::string> regionRulesProblem(const RegionRules& r) {
  if (!std::isfinite(r.badThreshold) || r.badThreshold < 0) return "--bad-threshold needs a number of at least 0";
  if (!std::isfinite(r.discontinuityGap) || r.discontinuityGap < 0) {
    return "--discontinuity-gap needs a number of at least 0";
  }
  if (r.texturelessWidth < 0 || r.texturelessWidth > kMaxRegionWidth) {
    return outside("--textureless-width", r.texturelessWidth, kMaxRegionWidth);
  }
  if (r.texturelessThreshold < 0 || r.texturelessThreshold > 255) {
    return outside("--textureless-threshold", r.texturelessThreshold, 255);
  }
  if (r.discontinuityWidth < 0 || r.discontinuityWidth > kMaxRegionWidth) {
    return outside("--discontinuity-width", r.discontinuityWidth, kMaxRegionWidth);
  }
  if (r.ambiguityPercent < 0 || r.ambiguityPercent > 100) return outside("--ambiguity", r.ambiguityPercent, 100);
  return std::nullopt;
}

bool inRegion(uint8_t flags, Region r) {
  const bool known = (flags & region::kKnown) != 0;
  const bool visible = known && (flags & region::kOccluded) == 0;
  switch (r) {
    case Region::All: return known;
    case Region::NonOccluded: return visible;
    case Region::Occluded: return (flags & region::kOccluded) != 0;
    case Region::Textureless: return visible && (flags & region::kTextureless) != 0;
    case Region::Discontinuity: return (flags & region::kDiscontinuity) != 0;
  }
  return false;
}

RegionMap regionMapOf(const GroundTruth& truth, const OcclusionMask* mask, const FrameSums& left,
                      const RegionRules& rules) {
  const size_t pixels = pixelsOf(truth.width, truth.height);
  require(truth.width >= 0 && truth.height >= 0 && truth.disparity.size() == pixels,
          "regionMapOf: the truth does not hold width x height values");
  require(left.width == truth.width && left.height == truth.height && left.sum.size() == pixels,
          "regionMapOf: the frame and the truth differ in size");
  require(mask == nullptr || (mask->width == truth.width && mask->height == truth.height &&
                              mask->value.size() == pixels),
          "regionMapOf: the mask and the truth differ in size");
  require(!regionRulesProblem(rules), "regionMapOf: a rule is out of its range");
  // The frame-sized results on pages mapped in one call, not faulted in one by one.
  RegionMap map{truth.width, truth.height, detail::filledVector(pixels, uint8_t{0})};
  uint8_t* flags = map.flags.data();
  const float* d = truth.disparity.data();
  for (size_t at = 0; at < pixels; ++at) {
    flags[at] = uint8_t(std::abs(d[at]) < std::numeric_limits<float>::infinity()) * region::kKnown;
  }
  if (mask != nullptr) {
    const uint8_t* seen = mask->value.data();
    for (size_t at = 0; at < pixels; ++at) {
      flags[at] |= uint8_t((flags[at] & region::kKnown) & (seen[at] != kNonOccluded)) * region::kOccluded;
    }
  }
  if (mask == nullptr) markOccludedFromTruth(truth, map.flags);
  markTextureless(left, rules, map.flags);
  markDiscontinuities(truth, rules, map.flags);
  return map;
}

Rgb8 causeColour(Cause cause, int32_t frameSum) {
  switch (cause) {
    case Cause::Unscored: return {0, 0, 0};
    case Cause::Good: {
      const auto grey = static_cast<uint8_t>(64 + std::clamp(frameSum, 0, 765) / 6);
      return {grey, grey, grey};
    }
    case Cause::Occluded: return {0, 114, 178};
    case Cause::Discontinuity: return {213, 94, 0};
    case Cause::Textureless: return {86, 180, 233};
    case Cause::Ambiguous: return {204, 121, 167};
    case Cause::Other: return {240, 228, 66};
  }
  return {0, 0, 0};
}

Extras regionExtras() { return {.winnerCosts = true, .rivalCosts = true, .curvatures = true}; }

DecisionCosts decisionCostsOf(const DisparityResult& result) {
  return {result.winnerCost, result.rivalCost, result.curvature};
}

namespace {

// The bad causes a pixel's flags settle (occluded, discontinuity, texture-less, in that order),
// Good where none does: the ambiguity is then read from the costs.
constexpr std::array<Cause, 16> causesByFlags() {
  std::array<Cause, 16> table{};
  for (uint8_t flags = 0; flags < 16; ++flags) {
    table[flags] = (flags & region::kOccluded) != 0        ? Cause::Occluded
                   : (flags & region::kDiscontinuity) != 0 ? Cause::Discontinuity
                   : (flags & region::kTextureless) != 0   ? Cause::Textureless
                                                           : Cause::Good;
  }
  return table;
}

// Counted per (flags, verdict): 16 flag values and 7 verdicts, summed into the regions after.
// Four sets of counters, taken by turns, so that neighbours with the same flags and verdict do
// not wait on each other's increment.
constexpr size_t kVerdicts = size_t(Cause::Other) + 1;
constexpr size_t kCounters = 16 * kVerdicts;
using VerdictCounts = std::array<int64_t, 4 * kCounters>;
size_t counterOf(size_t turn, uint8_t flags, Cause verdict) {
  return (turn & 3) * kCounters + flags * kVerdicts + size_t(verdict);
}

RegionReport reportOf(const VerdictCounts& counts) {
  RegionReport report;
  for (uint8_t flags = 0; flags < 16; ++flags) {
    for (size_t verdict = size_t(Cause::Good); verdict < kVerdicts; ++verdict) {
      int64_t count = 0;
      for (size_t turn = 0; turn < 4; ++turn) count += counts[counterOf(turn, flags, static_cast<Cause>(verdict))];
      const bool bad = isBad(static_cast<Cause>(verdict));
      if (bad) report.causes[size_t(causeIndex(static_cast<Cause>(verdict)))] += count;
      for (int32_t r = 0; r < kRegionCount; ++r) {
        if (!inRegion(flags, static_cast<Region>(r))) continue;
        report.regions[size_t(r)].pixels += count;
        report.regions[size_t(r)].bad += bad ? count : 0;
      }
    }
  }
  return report;
}

}  // namespace

CausesAndReport causesWithReportOf(std::span<const float> map, const GroundTruth& truth, const RegionMap& regions,
                                   const DecisionCosts& costs, const RegionRules& rules, HolesMode holes) {
  const size_t pixels = truth.disparity.size();
  require(map.size() == pixels && regions.flags.size() == pixels &&
              size_t(truth.width) * size_t(truth.height) == pixels,
          "causesOf: the map, the truth and the regions differ in size");
  require(costs.best.size() == pixels && costs.rival.size() == pixels,
          "causesOf: the map's winner and rival costs are missing");
  std::vector<float> filled;
  if (holes == HolesMode::Fill) {
    filled = fillHoles(map, truth.width, truth.height);
    map = filled;
  }
  static constexpr std::array<Cause, 16> kByFlags = causesByFlags();
  const detail::StepTest wrong(rules.badThreshold, false);
  const int64_t percent = 100 + rules.ambiguityPercent;
  const bool holesScored = holes != HolesMode::Exclude;
  CausesAndReport out{detail::filledVector(pixels, Cause::Unscored), {}};
  VerdictCounts counts{};
  std::vector<uint8_t> wrongAt(size_t(truth.width));
  for (int32_t y = 0; y < truth.height; ++y) {
    const size_t rowStart = size_t(y) * truth.width;
    std::fill(wrongAt.begin(), wrongAt.end(), uint8_t{0});
    wrong.orInto(map.data() + rowStart, truth.disparity.data() + rowStart, truth.width, wrongAt.data());
    for (int32_t x = 0; x < truth.width; ++x) {
      const size_t at = rowStart + size_t(x);
      const uint8_t flags = regions.flags[at] & 15;
      // Branches, not selects: most pixels are known and good, in long runs.
      Cause verdict = Cause::Unscored;
      if ((flags & region::kKnown) != 0) {
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        const bool hole = !(std::abs(map[at]) < kInfinity);
        // A truth the flags call known is finite when the flags come from regionMapOf; read as
        // the rule reads it all the same, |estimate - truth| > T, an infinite truth is never met.
        const bool unmet = !(std::abs(truth.disparity[at]) < kInfinity);
        if (hole && !holesScored) {
          verdict = Cause::Unscored;
        } else if (!hole && !unmet && wrongAt[size_t(x)] == 0) {
          verdict = Cause::Good;
        } else if (kByFlags[flags] != Cause::Good) {
          verdict = kByFlags[flags];
        } else {
          const bool ambiguous = costs.rival[at] != detail::kNoRival &&
                                 int64_t{100} * costs.rival[at] <= percent * costs.best[at];
          verdict = ambiguous ? Cause::Ambiguous : Cause::Other;
        }
      }
      out.causes[at] = verdict;
      ++counts[counterOf(size_t(x), flags, verdict)];
    }
  }
  out.report = reportOf(counts);
  return out;
}

std::vector<Cause> causesOf(std::span<const float> map, const GroundTruth& truth, const RegionMap& regions,
                            const DecisionCosts& costs, const RegionRules& rules, HolesMode holes) {
  return causesWithReportOf(map, truth, regions, costs, rules, holes).causes;
}

double RegionCount::badPercent() const {
  return pixels == 0 ? std::numeric_limits<double>::quiet_NaN() : 100.0 * double(bad) / double(pixels);
}

RegionReport regionReportOf(const RegionMap& regions, std::span<const Cause> causes) {
  require(causes.size() == regions.flags.size(), "regionReportOf: the regions and the causes differ in size");
  VerdictCounts counts{};
  for (size_t at = 0; at < causes.size(); ++at) ++counts[counterOf(at, regions.flags[at] & 15, causes[at])];
  return reportOf(counts);
}

}  // namespace stereoprobe::engine
