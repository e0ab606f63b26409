#include "engine/regions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "engine/decision.h"

namespace stereoprobe::engine {

namespace {

void require(bool condition, const char* what) {
  if (!condition) throw std::invalid_argument(what);
}

size_t pixelsOf(int32_t width, int32_t height) { return size_t(width) * size_t(height); }

// The sums of values over the (2r + 1)^2 window around each pixel of a row, clipped to the
// frame, handed to visit(y, sums) row by row: running sums down the columns, then along the
// row. int32: a window of 41 x 41 values of at most 768^2 (a texture measure) sums to below
// 10^9.
template <typename T, typename Visit>
void forEachWindowRow(const std::vector<T>& values, int32_t width, int32_t height, int32_t r, Visit visit) {
  std::vector<int32_t> columns(size_t(width), 0), sums(size_t(width), 0);
  const auto addRow = [&](int32_t y, int32_t sign) {
    const T* row = values.data() + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) columns[size_t(x)] += sign * int32_t(row[x]);
  };
  for (int32_t y = 0; y < std::min(r, height); ++y) addRow(y, 1);
  for (int32_t y = 0; y < height; ++y) {
    if (y + r < height) addRow(y + r, 1);
    if (y - r - 1 >= 0) addRow(y - r - 1, -1);
    int32_t sum = 0;
    for (int32_t x = 0; x < std::min(r, width); ++x) sum += columns[size_t(x)];
    for (int32_t x = 0; x < width; ++x) {
      if (x + r < width) sum += columns[size_t(x + r)];
      if (x - r - 1 >= 0) sum -= columns[size_t(x - r - 1)];
      sums[size_t(x)] = sum;
    }
    visit(y, sums.data());
  }
}

// How many of 0..size - 1 lie within r of i.
int64_t clippedSpan(int32_t i, int32_t r, int32_t size) {
  return std::min(i + r, size - 1) - std::max(i - r, 0) + 1;
}

// round(d) = floor(d + 0.5), the matched column X - round(d) in double: a disparity far
// outside the frame gives a column far outside it, never an overflow.
double matchedColumn(int32_t x, float d) { return double(x) - std::floor(double(d) + 0.5); }

void markOccludedFromTruth(const GroundTruth& truth, std::vector<uint8_t>& flags) {
  const int32_t width = truth.width;
  std::vector<double> nearest(size_t(width) + 1);  // per right column m: the largest true d
  for (int32_t y = 0; y < truth.height; ++y) {
    const float* row = truth.disparity.data() + size_t(y) * width;
    std::fill(nearest.begin(), nearest.end(), -std::numeric_limits<double>::infinity());
    for (int32_t x = 1; x <= width; ++x) {
      const double m = matchedColumn(x, row[x - 1]);
      if (std::isfinite(row[x - 1]) && m >= 1 && m <= width) {
        double& d = nearest[size_t(m)];
        d = std::max(d, double(row[x - 1]));
      }
    }
    for (int32_t x = 1; x <= width; ++x) {
      const float d = row[x - 1];
      if (!std::isfinite(d)) continue;
      const double m = matchedColumn(x, d);
      if (m < 1 || m > width || nearest[size_t(m)] > double(d) + 1) {
        flags[size_t(y) * width + x - 1] |= region::kOccluded;
      }
    }
  }
}

void markTextureless(const FrameSums& left, const RegionRules& rules, std::vector<uint8_t>& flags) {
  const int32_t width = left.width, height = left.height;
  std::vector<int32_t> squares(left.sum.size(), 0);  // h^2 <= 768^2
  for (int32_t y = 0; y < height; ++y) {
    const int32_t* g = left.sum.data() + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      int32_t h = 0;
      if (x > 0) h = std::max(h, std::abs(g[x] - g[x - 1]));
      if (x + 1 < width) h = std::max(h, std::abs(g[x + 1] - g[x]));
      squares[size_t(y) * width + x] = h * h;
    }
  }
  const int32_t w = rules.texturelessWidth;
  const int64_t limit = int64_t{3 * rules.texturelessThreshold} * (3 * rules.texturelessThreshold);
  forEachWindowRow(squares, width, height, w, [&](int32_t y, const int32_t* sums) {
    const int64_t rows = clippedSpan(y, w, height);
    uint8_t* row = flags.data() + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      if (sums[x] < limit * rows * clippedSpan(x, w, width)) row[x] |= region::kTextureless;
    }
  });
}

void markDiscontinuities(const GroundTruth& truth, const RegionRules& rules, std::vector<uint8_t>& flags) {
  const int32_t width = truth.width, height = truth.height;
  const std::vector<float>& d = truth.disparity;
  const auto steep = [&](size_t a, size_t b) {
    return std::isfinite(d[b]) && std::abs(double(d[a]) - double(d[b])) >= rules.discontinuityGap;
  };
  std::vector<uint8_t> edges(d.size(), 0);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = size_t(y) * width + x;
      if (!std::isfinite(d[at])) continue;
      edges[at] = (x > 0 && steep(at, at - 1)) || (x + 1 < width && steep(at, at + 1)) ||
                  (y > 0 && steep(at, at - width)) || (y + 1 < height && steep(at, at + width));
    }
  }
  forEachWindowRow(edges, width, height, rules.discontinuityWidth, [&](int32_t y, const int32_t* near) {
    uint8_t* row = flags.data() + size_t(y) * width;
    for (int32_t x = 0; x < width; ++x) {
      if ((row[x] & (region::kKnown | region::kOccluded)) == region::kKnown && near[x] > 0) {
        row[x] |= region::kDiscontinuity;
      }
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
  RegionMap map{truth.width, truth.height, std::vector<uint8_t>(pixels, 0)};
  for (size_t at = 0; at < pixels; ++at) {
    if (!std::isfinite(truth.disparity[at])) continue;
    map.flags[at] = region::kKnown;
    if (mask != nullptr && mask->value[at] != kNonOccluded) map.flags[at] |= region::kOccluded;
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

Extras regionExtras() {
  return {.winnerCosts = true, .winners = true, .rivalCosts = true, .neighbourCosts = true};
}

DecisionCosts decisionCostsOf(const DisparityResult& result, const MatchParams& params) {
  return {result.winnerCost, result.winner, result.rivalCost, result.minusCost, result.plusCost,
          params.minDisparity, params.maxDisparity};
}

std::vector<Cause> causesOf(std::span<const float> map, const GroundTruth& truth, const RegionMap& regions,
                            const DecisionCosts& costs, const RegionRules& rules, HolesMode holes) {
  const size_t pixels = truth.disparity.size();
  require(map.size() == pixels && regions.flags.size() == pixels,
          "causesOf: the map, the truth and the regions differ in size");
  require(costs.best.size() == pixels && costs.rival.size() == pixels,
          "causesOf: the map's winner and rival costs are missing");
  std::vector<float> filled;
  if (holes == HolesMode::Fill) {
    filled = fillHoles(map, truth.width, truth.height);
    map = filled;
  }
  const int64_t percent = 100 + rules.ambiguityPercent;
  std::vector<Cause> causes(pixels, Cause::Unscored);
  for (size_t at = 0; at < pixels; ++at) {
    const uint8_t flags = regions.flags[at];
    if ((flags & region::kKnown) == 0) continue;
    const bool hole = !std::isfinite(map[at]);
    if (hole && holes == HolesMode::Exclude) continue;
    if (!hole && std::abs(double(map[at]) - double(truth.disparity[at])) <= rules.badThreshold) {
      causes[at] = Cause::Good;
    } else if ((flags & region::kOccluded) != 0) {
      causes[at] = Cause::Occluded;
    } else if ((flags & region::kDiscontinuity) != 0) {
      causes[at] = Cause::Discontinuity;
    } else if ((flags & region::kTextureless) != 0) {
      causes[at] = Cause::Textureless;
    } else if (costs.rival[at] != detail::kNoRival &&
               int64_t{100} * costs.rival[at] <= percent * costs.best[at]) {
      causes[at] = Cause::Ambiguous;
    } else {
      causes[at] = Cause::Other;
    }
  }
  return causes;
}

double RegionCount::badPercent() const {
  return pixels == 0 ? std::numeric_limits<double>::quiet_NaN() : 100.0 * double(bad) / double(pixels);
}

RegionReport regionReportOf(const RegionMap& regions, std::span<const Cause> causes) {
  require(causes.size() == regions.flags.size(), "regionReportOf: the regions and the causes differ in size");
  RegionReport report;
  for (size_t at = 0; at < causes.size(); ++at) {
    const Cause cause = causes[at];
    if (cause == Cause::Unscored) continue;
    const bool bad = isBad(cause);
    if (bad) ++report.causes[size_t(causeIndex(cause))];
    for (int32_t r = 0; r < kRegionCount; ++r) {
      if (!inRegion(regions.flags[at], static_cast<Region>(r))) continue;
      ++report.regions[size_t(r)].pixels;
      report.regions[size_t(r)].bad += bad;
    }
  }
  return report;
}

}  // namespace stereoprobe::engine
