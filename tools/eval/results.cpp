/*
 * Writes scene rows as a text table, CSV or JSON, averages them, and reads the JSON back. All
 * three forms rest on one column order: the scores, the non-occluded bad 2, ms, then the region
 * columns if a row has them. numbersOf lays a row out in that order with NaN for a missing figure,
 * and headings, keys and averages are matched to it by index. A scene's JSON object is kept as
 * text in its row, so reading and writing a table again leaves the object unchanged.
 */
#include "tools/eval/results.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/names.h"
#include "tools/eval/json_reader.h"
#include "tools/run/report.h"

namespace stereoprobe::tools {

namespace {

// Stands for "no figure" in all columns: the table shows "-", the CSV an empty field, and the
// averages leave it out.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

namespace names = engine::names;

// The columns: every score in the order of the table of names, then the one score over the
// non-occluded pixels that has a column of its own, then ms.
const names::Score& nonOccludedColumnScore() { return names::scoreOf(&engine::Scores::bad2); }

// The regions' columns: bad T over three regions, the ratio's area and the optimal one.
constexpr engine::Region kRegionColumns[] = {engine::Region::Occluded, engine::Region::Textureless,
                                             engine::Region::Discontinuity};
// This order is shared by index with headings and regionKeys; a column added or moved here has to
// change there too, or figures land under the wrong name.
constexpr double RegionColumns::*kRegionValues[] = {&RegionColumns::occluded, &RegionColumns::textureless,
                                                    &RegionColumns::discontinuity, &RegionColumns::ratioArea,
                                                    &RegionColumns::optimalArea};

// The threshold of the regions' columns, when a row has them: the first such row's.
std::optional<double> regionThreshold(const std::vector<SceneRow>& rows) {
  // One threshold heads the columns for all rows, so the rows are expected to share it.
  for (const SceneRow& row : rows) {
    if (row.regions) return row.regions->badThreshold;
  }
  return std::nullopt;
}

void appendRegions(std::vector<double>& numbers, const std::optional<RegionColumns>& regions) {
  // Adds the same number of entries with or without regions, so a scene that lacks them still
  // fills its columns.
  for (double RegionColumns::*value : kRegionValues) numbers.push_back(regions ? (*regions).*value : kNaN);
}

// A row's numbers in column order: the scores, nonocc bad 2, ms, and with regions their
// columns; NaN for what it lacks.
std::vector<double> numbersOf(const SceneRow& row, bool regions) {
  std::vector<double> numbers;
  for (const names::Score& c : names::scores()) numbers.push_back(row.scores ? (*row.scores).*c.value : kNaN);
  numbers.push_back(row.nonOccludedBad2.value_or(kNaN));
  // A failed row has no time to report; without this test its milliseconds would enter the line as
  // a figure.
  numbers.push_back(row.error.empty() ? row.milliseconds : kNaN);
  if (regions) appendRegions(numbers, row.error.empty() ? row.regions : std::nullopt);
  return numbers;
}

// No tests for absence here: averagesOf has already put NaN where no scene had a figure.
std::vector<double> numbersOf(const Averages& a, bool regions) {
  std::vector<double> numbers;
  for (const names::Score& c : names::scores()) numbers.push_back(a.scores.*c.value);
  numbers.push_back(a.nonOccludedBad2);
  numbers.push_back(a.milliseconds);
  if (regions) appendRegions(numbers, a.regions);
  return numbers;
}

// The column of ms, which is written to the microsecond.
size_t millisecondsColumn() { return names::scores().size() + 1; }

std::string formatted(const char* format, double value) {
  char text[40];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// As the JSON writes them: scores to 17 significant digits, ms to the microsecond.
std::string csvNumber(double value, bool milliseconds) {
  if (!std::isfinite(value)) return "";
  return milliseconds ? formatted("%.3f", value) : jsonNumber(value);
}

std::string csvField(const std::string& text) {
  // Quoted only when a comma, a quote or a line break would split the field; quotes inside are
  // doubled, so a"b becomes "a""b".
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string csvLine(const std::string& scene, const std::vector<double>& numbers) {
  std::string line = csvField(scene);
  for (size_t k = 0; k < numbers.size(); ++k) {
    // Counting starts after the scene field, so k is an index into the numbers, as
    // millisecondsColumn is.
    line.append(",").append(csvNumber(numbers[k], k == millisecondsColumn()));
  }
  return line + "\n";
}

constexpr size_t kSceneWidth = 20;  // a longer name is cut to keep the columns in line

std::string rightAligned(const std::string& text, size_t width) {
  // The comparison comes first because the sizes are unsigned: a text wider than the column would
  // make the difference wrap to a huge count.
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The headings of the numeric columns, in order; the regions' with their threshold.
std::vector<std::string> headings(std::optional<double> regions) {
  // Pushed in the order of numbersOf, as tableLine takes the width of number k from heading k.
  std::vector<std::string> texts;
  for (const names::Score& c : names::scores()) texts.push_back(c.caption);
  texts.push_back(names::nonOccludedCaption(nonOccludedColumnScore()));
  texts.push_back("ms");
  if (!regions) return texts;
  for (const engine::Region region : kRegionColumns) {
    texts.push_back(std::string(names::of(region).key) + " " + names::badCaption(*regions));
  }
  texts.push_back(std::string(names::kAreaKey) + " " + names::of(engine::Confidence::Ratio).word);
  texts.push_back(std::string(names::kAreaKey) + " optimal");
  return texts;
}

// The CSV's and the JSON's names of the regions' columns.
std::vector<std::string> regionKeys(double threshold) {
  // Key k belongs to kRegionValues[k]; averageJson pairs them that way.
  std::vector<std::string> keys;
  for (const engine::Region region : kRegionColumns) keys.push_back(names::regionColumn(region, threshold));
  keys.push_back(names::areaColumn(engine::Confidence::Ratio));
  keys.push_back(names::kOptimalAreaKey);
  return keys;
}

// Wide enough for "-1234.56" and for the heading with a space before it.
size_t columnWidth(const std::string& heading) { return std::max<size_t>(9, heading.size() + 1); }

std::string sceneCell(const std::string& scene) {
  // Leaves at least one space before the next column: a name of 20 bytes or more is cut to 19 and
  // a space, one of 19 is padded by one.
  return scene.size() >= kSceneWidth ? scene.substr(0, kSceneWidth - 1) + " "
                                     : scene + std::string(kSceneWidth - scene.size(), ' ');
}

std::string tableLine(const std::string& scene, const std::vector<double>& numbers,
                      const std::vector<std::string>& headings) {
  std::string line = sceneCell(scene);
  for (size_t k = 0; k < numbers.size(); ++k) {
    // headings must be at least as long as numbers, so both have to be made with the same choice
    // about regions. A missing figure keeps its place as "-".
    line += rightAligned(std::isfinite(numbers[k]) ? formatted("%.2f", numbers[k]) : "-", columnWidth(headings[k]));
  }
  return line + "\n";
}

std::string averageJson(const Averages& a, std::optional<double> regions) {
  std::string json = "{";
  for (const names::Score& c : names::scores()) {
    json.append("\"").append(c.key).append("\": ").append(jsonNumber(a.scores.*c.value)).append(", ");
  }
  // JSON has no NaN, so a time that no scene supplied is written as null.
  json += "\"" + names::nonOccludedColumn(nonOccludedColumnScore()) + "\": " + jsonNumber(a.nonOccludedBad2) +
          ", \"ms\": " + (std::isfinite(a.milliseconds) ? formatted("%.3f", a.milliseconds) : "null");
  if (regions) {
    const std::vector<std::string> keys = regionKeys(*regions);
    for (size_t k = 0; k < keys.size(); ++k) json += ", \"" + keys[k] + "\": " + jsonNumber(a.regions.*kRegionValues[k]);
  }
  return json + ", \"scenes\": " + std::to_string(a.scenes) + "}";
}

double numberIn(const JsonValue& object, const char* key) {
  // A missing key, a null or a value of another kind all read as NaN, so a figure written as null
  // comes back as missing. find is harmless on a value that is no object, as its members are
  // empty.
  const JsonValue* value = object.find(key);
  return value != nullptr && value->kind == JsonValue::Kind::Number ? value->number : kNaN;
}

// The regions' columns of a scene's object: T from the key of bad T over all pixels
// ("bad_2"), the figures from "regions" and "sparsification"; nullopt when it has none.
std::optional<RegionColumns> regionsIn(const JsonValue& object) {
  // Each lookup depends on the one before; if the figures over all pixels are missing, the scene
  // counts as having no regions.
  const JsonValue* regions = object.find(names::kRegionsKey);
  const JsonValue* all = regions != nullptr ? regions->find(names::of(engine::Region::All).key) : nullptr;
  if (all == nullptr || all->kind != JsonValue::Kind::Object) return std::nullopt;
  RegionColumns columns;
  std::string bad;
  for (const auto& [key, value] : all->members) {
    // The threshold is stored nowhere but in this key's name. The key itself is kept to look up
    // the same figure in the other regions.
    if (key.starts_with("bad_")) bad = key;
  }
  // Steps over the 4 bytes of "bad_", so "bad_2" leaves "2" and gives 2.0. The min keeps the
  // pointer inside the string when no such key was found.
  const char* digits = bad.c_str() + std::min<size_t>(bad.size(), 4);
  const auto [end, error] = std::from_chars(digits, bad.c_str() + bad.size(), columns.badThreshold);
  // Digits must run to the end of the key: "bad_2x" is not taken for a threshold of 2.
  if (bad.empty() || error != std::errc() || end != bad.c_str() + bad.size()) return std::nullopt;
  const auto badIn = [&](engine::Region region) {
    // A region missing from the object costs just its own column, not the others.
    const JsonValue* counted = regions->find(names::of(region).key);
    return counted != nullptr ? numberIn(*counted, bad.c_str()) : kNaN;
  };
  columns.occluded = badIn(engine::Region::Occluded);
  columns.textureless = badIn(engine::Region::Textureless);
  columns.discontinuity = badIn(engine::Region::Discontinuity);
  const JsonValue* curves = object.find(names::kSparsificationKey);
  const JsonValue* ratio = curves != nullptr ? curves->find(names::of(engine::Confidence::Ratio).word) : nullptr;
  columns.ratioArea = ratio != nullptr ? numberIn(*ratio, names::kAreaKey) : kNaN;
  columns.optimalArea = ratio != nullptr ? numberIn(*ratio, names::kOptimalAreaKey) : kNaN;
  return columns;
}

// A scene's row from its object; a problem when it is not one of ours.
std::optional<SceneRow> rowOf(const JsonValue& object) {
  const JsonValue* scene = object.find("scene");
  // Asking find before the kind is known is fine, as it returns null for anything but an object
  // with that member.
  if (object.kind != JsonValue::Kind::Object || scene == nullptr || scene->kind != JsonValue::Kind::String) {
    return std::nullopt;
  }
  SceneRow row;
  row.scene = scene->text;
  // The object exactly as it stood in the file; jsonText writes this text for a scene without an
  // error, so details that have no column survive a merge.
  row.json = object.raw;
  // A failed scene keeps its name and reason and no figures. An error that is not a string is
  // shown as written.
  if (const JsonValue* error = object.find("error")) {
    row.error = error->kind == JsonValue::Kind::String ? error->text : error->raw;
    return row;
  }
  row.milliseconds = numberIn(object, "ms");
  // The presence of this key decides whether the scene was scored at all; without it scores stays
  // empty and its columns stay blank.
  if (object.find(names::kKnownPixelsKey) != nullptr) {
    engine::Scores s;
    for (const names::Score& c : names::scores()) s.*c.value = numberIn(object, c.key);
    s.knownPixels = static_cast<int64_t>(numberIn(object, names::kKnownPixelsKey));
    row.scores = s;
  }
  if (const JsonValue* nonocc = object.find(names::kNonOccludedKey)) {
    row.nonOccludedBad2 = numberIn(*nonocc, nonOccludedColumnScore().key);
  }
  row.regions = regionsIn(object);
  return row;
}

}  // namespace

Averages averagesOf(const std::vector<SceneRow>& rows) {
  const size_t scoreCount = names::scores().size();
  // One slot per column in the order of numbersOf: the scores, two for the non-occluded bad 2 and
  // ms, then the regions.
  std::vector<double> sums(scoreCount + 2 + std::size(kRegionValues), 0);
  std::vector<int32_t> counts(sums.size(), 0);
  Averages a;
  for (const SceneRow& row : rows) {
    // Failed scenes count neither in the means nor in the number of scenes.
    if (!row.error.empty()) continue;
    ++a.scenes;
    // Regions are asked for even when no row has them, so the numbers match the slots of sums one
    // to one.
    const std::vector<double> numbers = numbersOf(row, true);
    for (size_t k = 0; k < numbers.size(); ++k) {
      // Each column has its own count, so a missing figure does not pull the mean down: 4, missing
      // and 8 give 12 / 2 = 6, not 4.
      if (!std::isfinite(numbers[k])) continue;
      sums[k] += numbers[k];
      ++counts[k];
    }
  }
  // A column without a figure gives NaN rather than a division by zero.
  auto mean = [&](size_t k) { return counts[k] == 0 ? kNaN : sums[k] / counts[k]; };
  for (size_t k = 0; k < scoreCount; ++k) a.scores.*names::scores()[k].value = mean(k);
  a.nonOccludedBad2 = mean(scoreCount);
  a.milliseconds = mean(scoreCount + 1);
  a.regions.badThreshold = regionThreshold(rows).value_or(kNaN);
  for (size_t k = 0; k < std::size(kRegionValues); ++k) a.regions.*kRegionValues[k] = mean(scoreCount + 2 + k);
  return a;
}

std::string tableText(const std::vector<SceneRow>& rows) {
  // One row with regions is enough to give the whole table their columns; rows without them show
  // "-".
  const std::optional<double> regions = regionThreshold(rows);
  std::string text = sceneCell("scene");
  const std::vector<std::string> texts = headings(regions);
  for (const std::string& heading : texts) text += rightAligned(heading, columnWidth(heading));
  text += "\n";
  for (const SceneRow& row : rows) {
    // The reason takes the place of the numbers and is not cut to the columns.
    text += row.error.empty() ? tableLine(row.scene, numbersOf(row, regions.has_value()), texts)
                              : sceneCell(row.scene) + "failed: " + row.error + "\n";
  }
  return text + tableLine("average", numbersOf(averagesOf(rows), regions.has_value()), texts);
}

std::string csvText(const std::vector<SceneRow>& rows) {
  const std::optional<double> regions = regionThreshold(rows);
  std::string text = "scene";
  for (const names::Score& c : names::scores()) text.append(",").append(c.key);
  text.append(",").append(names::nonOccludedColumn(nonOccludedColumnScore())).append(",ms");
  if (regions) {
    for (const std::string& key : regionKeys(*regions)) text.append(",").append(key);
  }
  text += "\n";
  // A failed scene keeps its line, with its name and empty fields, so the number of fields is the
  // same on each line; the reason itself is left to the other two forms.
  for (const SceneRow& row : rows) text += csvLine(row.scene, numbersOf(row, regions.has_value()));
  return text + csvLine("average", numbersOf(averagesOf(rows), regions.has_value()));
}

std::string jsonText(const std::vector<SceneRow>& rows, const std::vector<std::string>& method) {
  std::string json = "{\"method\": [";
  for (size_t k = 0; k < method.size(); ++k) json += (k == 0 ? "" : ", ") + jsonString(method[k]);
  json += "],\n\"scenes\": [\n";
  for (size_t k = 0; k < rows.size(); ++k) {
    const SceneRow& row = rows[k];
    // A good scene's object goes in as stored. A failed one is built here from name and reason,
    // the two members that rowOf reads back.
    json += row.error.empty() ? row.json
                              : "{\"scene\": " + jsonString(row.scene) + ", \"error\": " + jsonString(row.error) + "}";
    // No comma after the last scene, as JSON does not allow one there.
    json += k + 1 == rows.size() ? "\n" : ",\n";
  }
  // Computed afresh from the rows. readResults does not read it, so joined tables get an average
  // over all their scenes and not a mean of means.
  return json + "],\n\"average\": " + averageJson(averagesOf(rows), regionThreshold(rows)) + "}\n";
}

// Turns text written by jsonText back into rows and options. name is used just for the reasons; on
// a refusal, rows read before the bad one are still in the result, so problem has to be tested
// first.
ResultsRead readResults(const std::string& text, const std::string& name) {
  ResultsRead read;
  const JsonRead json = readJson(text);
  if (!json.value) {
    read.problem = "cannot read " + name + ": " + json.problem;
    return read;
  }
  const JsonValue* method = json.value->find("method");
  const JsonValue* scenes = json.value->find("scenes");
  if (method == nullptr || method->kind != JsonValue::Kind::Array || scenes == nullptr ||
      scenes->kind != JsonValue::Kind::Array) {
    read.problem = "cannot read " + name + ": not a table of stereoprobe-eval (no \"method\" and \"scenes\")";
    return read;
  }
  // An option that is not a string is kept as written, so 5 becomes "5", and is left for the
  // method parser to judge.
  for (const JsonValue& option : method->items) read.method.push_back(option.kind == JsonValue::Kind::String ? option.text : option.raw);
  for (const JsonValue& scene : scenes->items) {
    std::optional<SceneRow> row = rowOf(scene);
    if (!row) {
      // Quotes up to 60 bytes of the object, enough to find it without printing a whole scene.
      read.problem = "cannot read " + name + ": a scene without its \"scene\" name: " + scene.raw.substr(0, 60);
      return read;
    }
    read.rows.push_back(std::move(*row));
  }
  return read;
}

}  // namespace stereoprobe::tools
