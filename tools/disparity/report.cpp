#include "tools/disparity/report.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace stereoprobe::tools {

namespace {

std::string exactNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Milliseconds to the microsecond: the clock says no more.
std::string microseconds(double milliseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", milliseconds);
  return text;
}

std::string twoDecimals(double value) {
  if (!std::isfinite(value)) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

std::vector<std::pair<const char*, double>> scoreFields(const engine::Scores& s) {
  return {{"bad_0.5", s.bad05}, {"bad_1", s.bad1}, {"bad_2", s.bad2}, {"bad_4", s.bad4},
          {"avgerr", s.avgerr}, {"rms", s.rms},    {"density", s.density}, {"d1", s.d1}};
}

const char* costName(engine::CostKind cost) {
  return cost == engine::CostKind::Census ? "census" : "sad";
}

const char* aggregationName(engine::Aggregation aggregation) {
  switch (aggregation) {
    case engine::Aggregation::Box: return "box";
    case engine::Aggregation::Sgm4: return "sgm4";
    case engine::Aggregation::Sgm8: return "sgm8";
  }
  return "";
}

// ", census 2, sgm8 P1 6 P2 24" for what differs from the table's rule; "" for the rule itself.
std::string methodText(const engine::MatchParams& p) {
  std::string text;
  if (p.cost == engine::CostKind::Census) text += ", census " + std::to_string(p.censusRadius);
  if (p.aggregation != engine::Aggregation::Box) {
    const engine::Penalties penalties = engine::penaltiesOf(p);
    text += std::string(", ") + aggregationName(p.aggregation) + " P1 " +
            std::to_string(penalties.p1) + " P2 " + std::to_string(penalties.p2);
  }
  return text;
}

const char* holesName(engine::HolesMode holes) {
  switch (holes) {
    case engine::HolesMode::Bad: return "bad";
    case engine::HolesMode::Exclude: return "exclude";
    case engine::HolesMode::Fill: return "fill";
  }
  return "";
}

}  // namespace

double validPercent(std::span<const float> map) {
  int64_t valid = 0;
  for (const float d : map) valid += std::isfinite(d);
  return map.empty() ? NAN : 100.0 * double(valid) / double(map.size());
}

std::string jsonReport(const RunFacts& facts, const std::optional<engine::Scores>& scores) {
  const auto& p = facts.params;
  std::string json = "{\"width\": " + std::to_string(facts.width) +
                     ", \"height\": " + std::to_string(facts.height) +
                     ", \"radius\": " + std::to_string(p.radius) +
                     ", \"min_disparity\": " + std::to_string(p.minDisparity) +
                     ", \"max_disparity\": " + std::to_string(p.maxDisparity) +
                     ", \"valid_percent\": " + exactNumber(facts.validPercent) +
                     ", \"ms\": " + microseconds(facts.milliseconds) +
                     ", \"cost\": \"" + costName(p.cost) + "\"";
  if (p.cost == engine::CostKind::Census) {
    json += ", \"census_radius\": " + std::to_string(p.censusRadius);
  }
  const engine::Penalties penalties = engine::penaltiesOf(p);
  json += ", \"aggregation\": \"" + std::string(aggregationName(p.aggregation)) +
          "\", \"p1\": " + std::to_string(penalties.p1) +
          ", \"p2\": " + std::to_string(penalties.p2);
  if (scores) {
    for (const auto& [name, value] : scoreFields(*scores)) {
      json += ", \"" + std::string(name) + "\": " + exactNumber(value);
    }
    json += ", \"known_pixels\": " + std::to_string(scores->knownPixels);
  }
  return json + "}\n";
}

std::string summaryText(const RunFacts& facts, const std::optional<engine::Scores>& scores,
                        engine::HolesMode holes) {
  const auto& p = facts.params;
  std::string text = std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                     ", radius " + std::to_string(p.radius) + methodText(p) + ", disparities " +
                     std::to_string(p.minDisparity) + ".." + std::to_string(p.maxDisparity) +
                     ": " + twoDecimals(facts.validPercent) + " % with an estimate, " +
                     twoDecimals(facts.milliseconds) + " ms\n";
  if (!scores) return text;
  text += "against the ground truth (" + std::to_string(scores->knownPixels) +
          " known pixels, holes " + holesName(holes) + "):\n";
  const auto& s = *scores;
  text += "  bad 0.5 " + twoDecimals(s.bad05) + " %, bad 1 " + twoDecimals(s.bad1) + " %, bad 2 " +
          twoDecimals(s.bad2) + " %, bad 4 " + twoDecimals(s.bad4) + " %, d1 " + twoDecimals(s.d1) +
          " %\n  avgerr " + twoDecimals(s.avgerr) + " px, rms " + twoDecimals(s.rms) +
          " px, density " + twoDecimals(s.density) + " %\n";
  return text;
}

std::string costCurveText(std::span<const int32_t> curve, std::span<const int32_t> aggregated,
                          int32_t minDisparity) {
  if (aggregated.empty()) return costCurveText(curve, minDisparity);
  std::string text;
  for (size_t k = 0; k < curve.size(); ++k) {
    text += std::to_string(int64_t{minDisparity} + int64_t(k)) + "\t" + std::to_string(curve[k]) +
            "\t" + std::to_string(aggregated[k]) + "\n";
  }
  return text;
}

std::string costCurveText(std::span<const int32_t> curve, int32_t minDisparity) {
  std::string text;
  for (size_t k = 0; k < curve.size(); ++k) {
    text += std::to_string(int64_t{minDisparity} + int64_t(k)) + "\t" + std::to_string(curve[k]) + "\n";
  }
  return text;
}

}  // namespace stereoprobe::tools
