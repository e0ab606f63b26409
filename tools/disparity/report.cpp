/*
 * Formats the results of a run as text: a JSON object for programs, a summary for people, and
 * tab-separated cost curves. The functions only build and return strings; writing them out is left
 * to the caller. JSON numbers keep full precision and turn NaN or infinity into null, while the
 * summary rounds to two decimals and prints "n/a" instead. Scores, non-occluded scores and the
 * rectification check are optional, and each adds its part only when present.
 */
#include "tools/disparity/report.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace stereoprobe::tools {

namespace {

// Milliseconds to the microsecond: the clock says no more.
std::string microseconds(double milliseconds) {
  char text[32];
  // For example, 12.34567 becomes "12.346".
  std::snprintf(text, sizeof text, "%.3f", milliseconds);
  return text;
}

// Scores over no pixels are NaN, and printf's own spelling of that differs between platforms, so a
// fixed word takes its place.
std::string twoDecimals(double value) {
  if (!std::isfinite(value)) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// The names become the JSON keys and the order here is the order in the output, so renaming one
// breaks whoever reads the JSON.
std::vector<std::pair<const char*, double>> scoreFields(const engine::Scores& s) {
  return {{"bad_0.5", s.bad05}, {"bad_1", s.bad1}, {"bad_2", s.bad2}, {"bad_4", s.bad4},
          {"avgerr", s.avgerr}, {"rms", s.rms},    {"density", s.density}, {"d1", s.d1}};
}

const char* costName(engine::CostKind cost) {
  return cost == engine::CostKind::Census ? "census" : "sad";
}

// The switch has no default, so a compiler with switch warnings on points here when an enumerator
// is added. The return after it serves only values outside the enumeration.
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
  // Stays empty for SAD with box aggregation, so the summary then names no method. Each part
  // brings its own leading comma because it is appended right after the radius.
  std::string text;
  if (p.cost == engine::CostKind::Census) text += ", census " + std::to_string(p.censusRadius);
  if (p.aggregation != engine::Aggregation::Box) {
    const engine::Penalties penalties = engine::penaltiesOf(p);
    text += std::string(", ") + aggregationName(p.aggregation) + " P1 " +
            std::to_string(penalties.p1) + " P2 " + std::to_string(penalties.p2);
  }
  return text;
}

std::string scoreLines(const engine::Scores& s) {
  return "  bad 0.5 " + twoDecimals(s.bad05) + " %, bad 1 " + twoDecimals(s.bad1) + " %, bad 2 " +
         twoDecimals(s.bad2) + " %, bad 4 " + twoDecimals(s.bad4) + " %, d1 " + twoDecimals(s.d1) +
         " %\n  avgerr " + twoDecimals(s.avgerr) + " px, rms " + twoDecimals(s.rms) +
         " px, density " + twoDecimals(s.density) + " %\n";
}

// "rectification: 174 of 300 grid pixels well-textured, median dy 2, mean |dy| 2.03, 100.00 %
// off by a row or more: the rows are off by about 2", and the calibration's own figures.
std::string rectificationLines(const ReportExtras& extras) {
  // Dereferenced without a test: call this only when extras.rectification is set, as summaryText
  // does.
  const engine::RectificationReport& r = *extras.rectification;
  std::string text = "rectification: " + std::to_string(r.points.size()) + " of " +
                     std::to_string(r.gridPixels) + " grid pixels well-textured";
  // Without a verdict the line ends early, so that no median or mean drawn from too few points is
  // printed.
  const std::optional<int32_t> off = engine::rowsOff(r);
  if (!off) return text + ": too few to judge\n";
  text += ", median dy " + twoDecimals(r.dyMedian) + ", mean |dy| " + twoDecimals(r.dyMeanAbs) + ", " +
          twoDecimals(r.dyAtLeastOnePercent) + " % off by a row or more: ";
  // The conditional is evaluated before +=, and its two branches meet as std::string, so exactly
  // one of the texts is added.
  text += *off == 0 ? "rectified" : "the rows are off by about " + std::to_string(*off);
  // dymax is printed only inside dyavg's brackets; a calibration that states dymax alone adds
  // nothing.
  if (extras.calibrationDyavg) {
    text += " (the calibration states dyavg " + twoDecimals(*extras.calibrationDyavg);
    if (extras.calibrationDymax) text += ", dymax " + twoDecimals(*extras.calibrationDymax);
    text += ")";
  }
  return text + "\n";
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

std::string jsonNumber(double value) {
  // JSON has no notation for NaN or infinity, and writing one would make the whole object
  // unreadable to a strict parser.
  if (!std::isfinite(value)) return "null";
  char text[32];
  // Seventeen significant digits bring back any double exactly, at the price of forms such as
  // 0.10000000000000001 for 0.1. The longest result, about 24 characters, fits the buffer.
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Returns fields without braces, so that jsonReport can place them either in the main object or
// inside "nonocc". Every score can end in ", " because known_pixels always follows.
std::string jsonScores(const engine::Scores& scores) {
  std::string json;
  for (const auto& [name, value] : scoreFields(scores)) {
    json.append("\"").append(name).append("\": ").append(jsonNumber(value)).append(", ");
  }
  return json.append("\"known_pixels\": ").append(std::to_string(scores.knownPixels));
}

double validPercent(std::span<const float> map) {
  int64_t valid = 0;
  // isfinite adds 1 or 0, so the +inf that marks a pixel without an estimate is not counted: three
  // finite values of four give 75.
  for (const float d : map) valid += std::isfinite(d);
  // The test for an empty map avoids dividing by zero; the NaN then prints as null or "n/a".
  return map.empty() ? NAN : 100.0 * double(valid) / double(map.size());
}

std::string jsonReport(const RunFacts& facts, const std::optional<engine::Scores>& scores,
                       const ReportExtras& extras) {
  const auto& p = facts.params;
  std::string json = "{\"width\": " + std::to_string(facts.width) +
                     ", \"height\": " + std::to_string(facts.height) +
                     ", \"radius\": " + std::to_string(p.radius) +
                     ", \"min_disparity\": " + std::to_string(p.minDisparity) +
                     ", \"max_disparity\": " + std::to_string(p.maxDisparity) +
                     ", \"valid_percent\": " + jsonNumber(facts.validPercent) +
                     ", \"ms\": " + microseconds(facts.milliseconds) +
                     ", \"cost\": \"" + costName(p.cost) + "\"";
  if (p.cost == engine::CostKind::Census) {
    json += ", \"census_radius\": " + std::to_string(p.censusRadius);
  }
  // Written for box aggregation too, where the summary leaves the penalties out, so the keys p1
  // and p2 are there whatever the method.
  const engine::Penalties penalties = engine::penaltiesOf(p);
  json += ", \"aggregation\": \"" + std::string(aggregationName(p.aggregation)) +
          "\", \"p1\": " + std::to_string(penalties.p1) +
          ", \"p2\": " + std::to_string(penalties.p2);
  if (scores) json += ", " + jsonScores(*scores);
  // Nested because the same keys are used for the scores over all known pixels, and repeating them
  // at the top level would make them ambiguous.
  if (extras.nonOccluded) json += ", \"nonocc\": {" + jsonScores(*extras.nonOccluded) + "}";
  if (extras.rectification) {
    const engine::RectificationReport& r = *extras.rectification;
    // Gives the raw figures without the verdict of rowsOff; dy_points lets the reader see how many
    // points they rest on.
    json += ", \"dy_median\": " + jsonNumber(r.dyMedian) + ", \"dy_mean_abs\": " + jsonNumber(r.dyMeanAbs) +
            ", \"dy_ge1_percent\": " + jsonNumber(r.dyAtLeastOnePercent) +
            ", \"dy_points\": " + std::to_string(r.points.size());
  }
  return json + "}\n";
}

std::string summaryText(const RunFacts& facts, const std::optional<engine::Scores>& scores,
                        engine::HolesMode holes, const ReportExtras& extras) {
  const auto& p = facts.params;
  std::string text = std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                     ", radius " + std::to_string(p.radius) + methodText(p) + ", disparities " +
                     std::to_string(p.minDisparity) + ".." + std::to_string(p.maxDisparity) +
                     ": " + twoDecimals(facts.validPercent) + " % with an estimate, " +
                     twoDecimals(facts.milliseconds) + " ms\n";
  if (scores) {
    // The holes mode appears only here, as it matters only where a map is scored against a truth.
    text += "against the ground truth (" + std::to_string(scores->knownPixels) +
            " known pixels, holes " + holesName(holes) + "):\n" + scoreLines(*scores);
  }
  if (extras.nonOccluded) {
    text += "non-occluded (" + std::to_string(extras.nonOccluded->knownPixels) + " known pixels):\n" +
            scoreLines(*extras.nonOccluded);
  }
  if (extras.rectification) text += rectificationLines(extras);
  return text;
}

std::string costCurveText(std::span<const int32_t> curve, std::span<const int32_t> aggregated,
                          int32_t minDisparity) {
  // The overload without an aggregated curve writes two columns instead of three.
  if (aggregated.empty()) return costCurveText(curve, minDisparity);
  std::string text;
  for (size_t k = 0; k < curve.size(); ++k) {
    // aggregated is read at curve's indices, so it must be at least as long as curve. The sum is
    // made in 64 bits to keep it from overflowing int32_t; from a minimum of -2 the rows begin -2,
    // -1, 0.
    text += std::to_string(int64_t{minDisparity} + int64_t(k)) + "\t" + std::to_string(curve[k]) +
            "\t" + std::to_string(aggregated[k]) + "\n";
  }
  return text;
}

// An empty curve gives an empty text, without a heading or a line feed.
std::string costCurveText(std::span<const int32_t> curve, int32_t minDisparity) {
  std::string text;
  for (size_t k = 0; k < curve.size(); ++k) {
    text += std::to_string(int64_t{minDisparity} + int64_t(k)) + "\t" + std::to_string(curve[k]) + "\n";
  }
  return text;
}

}  // namespace stereoprobe::tools
