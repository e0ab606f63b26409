#include "tools/eval/results.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/names.h"
#include "tools/eval/json_reader.h"
#include "tools/run/report.h"

namespace stereoprobe::tools {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

namespace names = engine::names;

// The columns: every score in the order of the table of names, then the one score over the
// non-occluded pixels that has a column of its own, then ms.
const names::Score& nonOccludedColumnScore() { return names::scoreOf(&engine::Scores::bad2); }

// A row's numbers in column order: the scores, nonocc bad 2, ms; NaN for what it lacks.
std::vector<double> numbersOf(const SceneRow& row) {
  std::vector<double> numbers;
  for (const names::Score& c : names::scores()) numbers.push_back(row.scores ? (*row.scores).*c.value : kNaN);
  numbers.push_back(row.nonOccludedBad2.value_or(kNaN));
  numbers.push_back(row.error.empty() ? row.milliseconds : kNaN);
  return numbers;
}

std::vector<double> numbersOf(const Averages& a) {
  std::vector<double> numbers;
  for (const names::Score& c : names::scores()) numbers.push_back(a.scores.*c.value);
  numbers.push_back(a.nonOccludedBad2);
  numbers.push_back(a.milliseconds);
  return numbers;
}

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
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string csvLine(const std::string& scene, const std::vector<double>& numbers) {
  std::string line = csvField(scene);
  for (size_t k = 0; k < numbers.size(); ++k) line.append(",").append(csvNumber(numbers[k], k + 1 == numbers.size()));
  return line + "\n";
}

constexpr size_t kSceneWidth = 20;  // a longer name is cut to keep the columns in line

std::string rightAligned(const std::string& text, size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The headings of the numeric columns, in order.
std::vector<std::string> headings() {
  std::vector<std::string> texts;
  for (const names::Score& c : names::scores()) texts.push_back(c.caption);
  texts.push_back(names::nonOccludedCaption(nonOccludedColumnScore()));
  texts.push_back("ms");
  return texts;
}

// Wide enough for "-1234.56" and for the heading with a space before it.
size_t columnWidth(size_t column) { return std::max<size_t>(9, headings()[column].size() + 1); }

std::string sceneCell(const std::string& scene) {
  return scene.size() >= kSceneWidth ? scene.substr(0, kSceneWidth - 1) + " "
                                     : scene + std::string(kSceneWidth - scene.size(), ' ');
}

std::string tableLine(const std::string& scene, const std::vector<double>& numbers) {
  std::string line = sceneCell(scene);
  for (size_t k = 0; k < numbers.size(); ++k) {
    line += rightAligned(std::isfinite(numbers[k]) ? formatted("%.2f", numbers[k]) : "-", columnWidth(k));
  }
  return line + "\n";
}

std::string averageJson(const Averages& a) {
  std::string json = "{";
  for (const names::Score& c : names::scores()) {
    json.append("\"").append(c.key).append("\": ").append(jsonNumber(a.scores.*c.value)).append(", ");
  }
  return json + "\"" + names::nonOccludedColumn(nonOccludedColumnScore()) + "\": " +
         jsonNumber(a.nonOccludedBad2) + ", \"ms\": " +
         (std::isfinite(a.milliseconds) ? formatted("%.3f", a.milliseconds) : "null") +
         ", \"scenes\": " + std::to_string(a.scenes) + "}";
}

double numberIn(const JsonValue& object, const char* key) {
  const JsonValue* value = object.find(key);
  return value != nullptr && value->kind == JsonValue::Kind::Number ? value->number : kNaN;
}

// A scene's row from its object; a problem when it is not one of ours.
std::optional<SceneRow> rowOf(const JsonValue& object) {
  const JsonValue* scene = object.find("scene");
  if (object.kind != JsonValue::Kind::Object || scene == nullptr || scene->kind != JsonValue::Kind::String) {
    return std::nullopt;
  }
  SceneRow row;
  row.scene = scene->text;
  row.json = object.raw;
  if (const JsonValue* error = object.find("error")) {
    row.error = error->kind == JsonValue::Kind::String ? error->text : error->raw;
    return row;
  }
  row.milliseconds = numberIn(object, "ms");
  if (object.find(names::kKnownPixelsKey) != nullptr) {
    engine::Scores s;
    for (const names::Score& c : names::scores()) s.*c.value = numberIn(object, c.key);
    s.knownPixels = static_cast<int64_t>(numberIn(object, names::kKnownPixelsKey));
    row.scores = s;
  }
  if (const JsonValue* nonocc = object.find(names::kNonOccludedKey)) {
    row.nonOccludedBad2 = numberIn(*nonocc, nonOccludedColumnScore().key);
  }
  return row;
}

}  // namespace

Averages averagesOf(const std::vector<SceneRow>& rows) {
  const size_t scoreCount = names::scores().size();
  std::vector<double> sums(scoreCount + 2, 0);
  std::vector<int32_t> counts(sums.size(), 0);
  Averages a;
  for (const SceneRow& row : rows) {
    if (!row.error.empty()) continue;
    ++a.scenes;
    const std::vector<double> numbers = numbersOf(row);
    for (size_t k = 0; k < numbers.size(); ++k) {
      if (!std::isfinite(numbers[k])) continue;
      sums[k] += numbers[k];
      ++counts[k];
    }
  }
  auto mean = [&](size_t k) { return counts[k] == 0 ? kNaN : sums[k] / counts[k]; };
  for (size_t k = 0; k < scoreCount; ++k) a.scores.*names::scores()[k].value = mean(k);
  a.nonOccludedBad2 = mean(scoreCount);
  a.milliseconds = mean(scoreCount + 1);
  return a;
}

std::string tableText(const std::vector<SceneRow>& rows) {
  std::string text = sceneCell("scene");
  const std::vector<std::string> texts = headings();
  for (size_t k = 0; k < texts.size(); ++k) text += rightAligned(texts[k], columnWidth(k));
  text += "\n";
  for (const SceneRow& row : rows) {
    text += row.error.empty() ? tableLine(row.scene, numbersOf(row)) : sceneCell(row.scene) + "failed: " + row.error + "\n";
  }
  return text + tableLine("average", numbersOf(averagesOf(rows)));
}

std::string csvText(const std::vector<SceneRow>& rows) {
  std::string text = "scene";
  for (const names::Score& c : names::scores()) text.append(",").append(c.key);
  text.append(",").append(names::nonOccludedColumn(nonOccludedColumnScore())).append(",ms\n");
  for (const SceneRow& row : rows) {
    text += row.error.empty() ? csvLine(row.scene, numbersOf(row))
                              : csvLine(row.scene, std::vector<double>(names::scores().size() + 2, kNaN));
  }
  return text + csvLine("average", numbersOf(averagesOf(rows)));
}

std::string jsonText(const std::vector<SceneRow>& rows, const std::vector<std::string>& method) {
  std::string json = "{\"method\": [";
  for (size_t k = 0; k < method.size(); ++k) json += (k == 0 ? "" : ", ") + jsonString(method[k]);
  json += "],\n\"scenes\": [\n";
  for (size_t k = 0; k < rows.size(); ++k) {
    const SceneRow& row = rows[k];
    json += row.error.empty() ? row.json
                              : "{\"scene\": " + jsonString(row.scene) + ", \"error\": " + jsonString(row.error) + "}";
    json += k + 1 == rows.size() ? "\n" : ",\n";
  }
  return json + "],\n\"average\": " + averageJson(averagesOf(rows)) + "}\n";
}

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
  for (const JsonValue& option : method->items) read.method.push_back(option.kind == JsonValue::Kind::String ? option.text : option.raw);
  for (const JsonValue& scene : scenes->items) {
    std::optional<SceneRow> row = rowOf(scene);
    if (!row) {
      read.problem = "cannot read " + name + ": a scene without its \"scene\" name: " + scene.raw.substr(0, 60);
      return read;
    }
    read.rows.push_back(std::move(*row));
  }
  return read;
}

}  // namespace stereoprobe::tools
