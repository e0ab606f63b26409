/*
 * Writes the figures of a finished run as text in two forms: one JSON object for programs, in
 * which a double keeps 17 digits, and a few lines for a person, with two decimals. jsonReport and
 * summaryText are the entry points; each puts its fixed facts first and appends an optional part
 * only when it is there. Keys, captions and the order of scores, regions, causes and confidences
 * come from the tables in engine::names, which both forms walk. Cost curves are written apart from
 * these, as tab-separated rows. The functions share no state, and callers pass figures that are
 * already computed.
 */
#include "tools/run/report.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/names.h"

namespace stereoprobe::tools {

namespace {

// Milliseconds to the microsecond: the clock says no more.
std::string microseconds(double milliseconds) {
  // snprintf cuts at 31 characters instead of writing past the buffer; a time is far shorter,
  // 12.3456 giving "12.346".
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", milliseconds);
  return text;
}

// For the readable report only: a NaN or an infinity prints as "n/a", where jsonNumber writes null
// for the same value. 24.4263 gives "24.43".
std::string twoDecimals(double value) {
  if (!std::isfinite(value)) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

namespace names = engine::names;

// ", census 2, sgm8 P1 6 P2 24" for what differs from the table's rule; "" for the rule itself.
std::string methodText(const engine::MatchParams& p) {
  // Each part brings its own leading comma, because summaryText puts this text straight after the
  // radius and goes on with ", disparities"; an empty result therefore leaves no stray separator.
  std::string text;
  if (p.cost == engine::CostKind::Census) {
    text += std::string(", ") + names::of(p.cost).word + " " + std::to_string(p.censusRadius);
  }
  if (p.aggregation != engine::Aggregation::Box) {
    // Asked of the engine and not read from p, so that penalties the user left out show as the
    // defaults the run used.
    const engine::Penalties penalties = engine::penaltiesOf(p);
    text += std::string(", ") + names::of(p.aggregation).word + " P1 " +
            std::to_string(penalties.p1) + " P2 " + std::to_string(penalties.p2);
  }
  return text;
}

// The scores in the order of the table of names, a line for each run of one unit:
// "  bad 0.5 24.43 %, bad 1.0 16.62 %, ...", "  avgerr 3.10 px, rms 9.80 px", ...
std::string scoreLines(const engine::Scores& s) {
  std::string text;
  // Points into the table being walked, so the table's entries must outlive one step of the loop.
  const names::Score* previous = nullptr;
  for (const names::Score& score : names::scores()) {
    // The first score gets the indent, one of the same unit joins with a comma, and a change of
    // unit opens a new indented line. Units %, %, px thus give two lines; a table that went back
    // to % after px would give three.
    text += previous == nullptr ? "  " : previous->unit == score.unit ? ", " : "\n  ";
    text += std::string(score.caption) + " " + twoDecimals(s.*score.value) +
            (score.unit == names::ScoreUnit::Percent ? " %" : " px");
    previous = &score;
  }
  return text + "\n";
}

// "rectification: 174 of 300 grid pixels well-textured, median dy 2, mean |dy| 2.03, 100.00 %
// off by a row or more: the rows are off by about 2", and the calibration's own figures.
std::string rectificationLines(const ReportExtras& extras) {
  // Read without a check: the caller makes sure that rectification is set.
  const engine::RectificationReport& r = *extras.rectification;
  std::string text = "rectification: " + std::to_string(r.points.size()) + " of " +
                     std::to_string(r.gridPixels) + " grid pixels well-textured";
  // Without a verdict the line ends here, so the medians and the calibration's figures are left
  // out as well.
  const std::optional<int32_t> off = engine::rowsOff(r);
  if (!off) return text + ": too few to judge\n";
  text += ", median dy " + twoDecimals(r.dyMedian) + ", mean |dy| " + twoDecimals(r.dyMeanAbs) + ", " +
          twoDecimals(r.dyAtLeastOnePercent) + " % off by a row or more: ";
  text += *off == 0 ? "rectified" : "the rows are off by about " + std::to_string(*off);
  // dymax stands inside the parenthesis that dyavg opens, so a calibration with dymax alone adds
  // nothing.
  if (extras.calibrationDyavg) {
    text += " (the calibration states dyavg " + twoDecimals(*extras.calibrationDyavg);
    if (extras.calibrationDymax) text += ", dymax " + twoDecimals(*extras.calibrationDymax);
    text += ")";
  }
  return text + "\n";
}

// "  occluded       27811 px    97.43 %": a row of the regions' and the causes' tables.
std::string countLine(const char* name, int64_t pixels, double percent) {
  char line[96];
  // The percent goes in as text so that "n/a" keeps the column as a number does. The cast is
  // needed because int64_t is not long long on every platform, and %lld reads exactly that type.
  std::snprintf(line, sizeof line, "  %-14s %10lld px %8s %%\n", name, static_cast<long long>(pixels),
                twoDecimals(percent).c_str());
  return line;
}

// The regions' pixels and bad T, the causes' pixels and share of the bad ones, and the areas
// under the sparsification curves.
std::string regionLines(const engine::MapRegions& figures, double badThreshold) {
  // The threshold only labels the figures here, since the bad pixels are already counted; it must
  // be the T they were counted with.
  std::string text = "regions (" + names::badCaption(badThreshold) + "):\n";
  for (const names::RegionName& region : names::regions()) {
    // The enum's value is the index into the counts, so the order of Region and the layout of the
    // report's array have to change together.
    const engine::RegionCount& count = figures.report.regions[size_t(region.region)];
    text += countLine(region.key, count.pixels, count.badPercent());
  }
  const int64_t bad = figures.report.regions[size_t(engine::Region::All)].bad;
  text += "causes of the " + std::to_string(bad) + " bad pixels:\n";
  for (const names::CauseName& cause : names::causes()) {
    const int64_t count = figures.report.causes[size_t(engine::causeIndex(cause.cause))];
    // With no bad pixels there is no share to state, and NaN prints as "n/a". Otherwise 50 pixels
    // of 200 bad ones give 25.00.
    text += countLine(cause.key, count, bad == 0 ? NAN : 100.0 * double(count) / double(bad));
  }
  text += "sparsification, the area under " + names::badCaption(badThreshold) + " against density:\n ";
  for (const names::Choice<engine::Confidence>& confidence : names::confidences()) {
    text += std::string(" ") + confidence.word + " " +
            twoDecimals(figures.sparsification[size_t(confidence.value)].area) + " %,";
  }
  // Each confidence above ends in a comma, which this last item follows. Only the first entry's
  // optimal area is printed, while the JSON writes one for each confidence; front() needs at least
  // one entry.
  return text + " optimal " + twoDecimals(figures.sparsification.front().optimalArea) + " %\n";
}

}  // namespace

// Gives bare members, with neither outer braces nor a leading comma, so that jsonReport can set
// them inside its own object.
std::string jsonRegions(const engine::MapRegions& figures, double badThreshold) {
  const std::string bad = names::badKey(badThreshold);
  std::string json = std::string("\"") + names::kRegionsKey + "\": {";
  for (const names::RegionName& region : names::regions()) {
    const engine::RegionCount& count = figures.report.regions[size_t(region.region)];
    // The comma is left out before Region::All and not before whichever comes first, so the JSON
    // is well formed only while the table starts with All. The causes below depend on Occluded in
    // the same way, and the confidences on Ratio.
    json += std::string(region.region == engine::Region::All ? "" : ", ") + "\"" + region.key + "\": {\"" +
            names::kPixelsKey + "\": " + std::to_string(count.pixels) + ", \"" + bad + "\": " +
            jsonNumber(count.badPercent()) + "}";
  }
  json += std::string("}, \"") + names::kCausesKey + "\": {";
  for (const names::CauseName& cause : names::causes()) {
    json += std::string(cause.cause == engine::Cause::Occluded ? "" : ", ") + "\"" + cause.key + "\": " +
            std::to_string(figures.report.causes[size_t(engine::causeIndex(cause.cause))]);
  }
  json += std::string("}, \"") + names::kSparsificationKey + "\": {";
  for (const names::Choice<engine::Confidence>& confidence : names::confidences()) {
    const engine::Sparsification& s = figures.sparsification[size_t(confidence.value)];
    json += std::string(confidence.value == engine::Confidence::Ratio ? "" : ", ") + "\"" + confidence.word +
            "\": {\"" + names::kAreaKey + "\": " + jsonNumber(s.area) + ", \"" + names::kOptimalAreaKey +
            "\": " + jsonNumber(s.optimalArea) + ", \"" + names::kCurveKey + "\": [";
    // A curve without points leaves "[]", which is still valid JSON.
    for (size_t i = 0; i < s.curve.size(); ++i) json += (i == 0 ? "" : ", ") + jsonNumber(s.curve[i]);
    json += "]}";
  }
  return json + "}";
}

// JSON has no word for NaN or infinity, hence null. The longest double at this precision takes 24
// characters, so the buffer holds any; 0.1 comes out as 0.10000000000000001.
std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Every score leaves a trailing ", " and known_pixels closes the list without one, so no test for
// the last entry is needed.
std::string jsonScores(const engine::Scores& scores) {
  std::string json;
  for (const names::Score& score : names::scores()) {
    json.append("\"").append(score.key).append("\": ").append(jsonNumber(scores.*score.value)).append(", ");
  }
  return json.append("\"").append(names::kKnownPixelsKey).append("\": ").append(std::to_string(scores.knownPixels));
}

double validPercent(std::span<const float> map) {
  int64_t valid = 0;
  // isfinite adds 1 or 0, so three finite values of four give 75.
  for (const float d : map) valid += std::isfinite(d);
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
                     ", \"cost\": \"" + names::of(p.cost).word + "\"";
  if (p.cost == engine::CostKind::Census) {
    json += ", \"census_radius\": " + std::to_string(p.censusRadius);
  }
  // Both penalties are written for box aggregation too, which keeps these keys in every report;
  // summaryText shows them only when the aggregation is not box.
  const engine::Penalties penalties = engine::penaltiesOf(p);
  json += ", \"aggregation\": \"" + std::string(names::of(p.aggregation).word) +
          "\", \"p1\": " + std::to_string(penalties.p1) +
          ", \"p2\": " + std::to_string(penalties.p2);
  if (scores) json += ", " + jsonScores(*scores);
  if (extras.nonOccluded) {
    // The same keys as the scores above, so they need an object of their own to avoid duplicates
    // at the top level.
    json += ", \"" + std::string(names::kNonOccludedKey) + "\": {" + jsonScores(*extras.nonOccluded) + "}";
  }
  if (extras.rectification) {
    const engine::RectificationReport& r = *extras.rectification;
    // Written even when there are too few points for a verdict; dy_points lets the reader judge
    // that.
    json += ", \"dy_median\": " + jsonNumber(r.dyMedian) + ", \"dy_mean_abs\": " + jsonNumber(r.dyMeanAbs) +
            ", \"dy_ge1_percent\": " + jsonNumber(r.dyAtLeastOnePercent) +
            ", \"dy_points\": " + std::to_string(r.points.size());
  }
  if (extras.regions != nullptr) json += ", " + jsonRegions(*extras.regions, extras.badThreshold);
  return json + "}\n";
}

// The holes mode serves only as a caption here, so it has to be the one the scores were made with.
// The regions come before the rectification, the reverse of the JSON.
std::string summaryText(const RunFacts& facts, const std::optional<engine::Scores>& scores,
                        engine::HolesMode holes, const ReportExtras& extras) {
  const auto& p = facts.params;
  std::string text = std::to_string(facts.width) + " x " + std::to_string(facts.height) +
                     ", radius " + std::to_string(p.radius) + methodText(p) + ", disparities " +
                     std::to_string(p.minDisparity) + ".." + std::to_string(p.maxDisparity) +
                     ": " + twoDecimals(facts.validPercent) + " % with an estimate, " +
                     twoDecimals(facts.milliseconds) + " ms\n";
  if (scores) {
    text += "against the ground truth (" + std::to_string(scores->knownPixels) +
            " known pixels, holes " + names::of(holes).word + "):\n" + scoreLines(*scores);
  }
  if (extras.nonOccluded) {
    text += "non-occluded (" + std::to_string(extras.nonOccluded->knownPixels) + " known pixels):\n" +
            scoreLines(*extras.nonOccluded);
  }
  if (extras.regions != nullptr) text += regionLines(*extras.regions, extras.badThreshold);
  if (extras.rectification) text += rectificationLines(extras);
  return text;
}

std::string costCurveText(std::span<const int32_t> curve, std::span<const int32_t> aggregated,
                          int32_t minDisparity) {
  // An empty aggregated curve falls back to the two-column form. Otherwise it is indexed by the
  // raw curve's positions, so it must be at least as long.
  if (aggregated.empty()) return costCurveText(curve, minDisparity);
  std::string text;
  for (size_t k = 0; k < curve.size(); ++k) {
    // Widened to 64 bits before adding, so the sum cannot overflow int32_t; minimum 30 and k = 2
    // give the row for 32.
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
