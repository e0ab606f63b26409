#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scores.h"

// One row per scene and the row of averages, as a table for a person, CSV and JSON; and the
// rows read back from JSON files of other runs.
namespace stereoprobe::tools {

// A scene's figures by region (--regions), in their columns' order.
struct RegionColumns {
  double badThreshold = 2;    // T
  double occluded = 0;        // bad T percent over the occluded pixels; NaN over none
  double textureless = 0;     // ... over the texture-less ones
  double discontinuity = 0;   // ... over those near a depth edge
  double ratioArea = 0;       // percent under the ratio confidence's sparsification curve
  double optimalArea = 0;     // percent under the optimal curve
};

struct SceneRow {
  std::string scene;                     // its name in the table (evaluation.h)
  std::string error;                     // why it could not be evaluated; empty when it was
  std::optional<engine::Scores> scores;  // over every known pixel; absent without a truth
  std::optional<double> nonOccludedBad2; // percent; absent without a mask
  std::optional<RegionColumns> regions;  // with --regions and a truth
  double milliseconds = 0;               // the computation alone
  std::string json;                      // the scene's object: {"scene": NAME, then the fields
                                         // stereoprobe-disparity --scene --json gives}
};

// The plain mean over the rows that have each value (failed rows have none); NaN where none do.
struct Averages {
  engine::Scores scores;  // knownPixels unused
  double nonOccludedBad2 = 0;
  double milliseconds = 0;
  RegionColumns regions;  // its threshold the rows' (the first that has regions)
  int32_t scenes = 0;     // rows evaluated
};
Averages averagesOf(const std::vector<SceneRow>& rows);

// Columns: scene, each score by its caption (engine/names.h: bad 0.5, bad 1.0, ..., d1),
// nonocc bad 2.0, ms, and when a row has regions' figures: occluded bad 2.0, textureless bad
// 2.0, discontinuity bad 2.0, auc ratio, auc optimal; two decimals, "-" for a value a scene
// does not have; a failed scene shows its reason; the last row is the average.
std::string tableText(const std::vector<SceneRow>& rows);

// The header scene,bad_0.5,bad_1,bad_2,bad_4,avgerr,rms,density,d1,nonocc_bad_2,ms, and when a
// row has regions' figures bad_2_occluded,bad_2_textureless,bad_2_discontinuity,auc_ratio,
// auc_optimal; one line per scene with the numbers as the JSON has them (17 significant digits,
// ms three decimals), empty fields for what a scene does not have, then "average". Lines end
// with LF.
std::string csvText(const std::vector<SceneRow>& rows);

// {"method": [the method options as given], "scenes": [each row's object, or {"scene": NAME,
// "error": WHY}], "average": {...}}, one scene a line.
std::string jsonText(const std::vector<SceneRow>& rows, const std::vector<std::string>& method);

// The rows and method of a file jsonText wrote; a reason naming the file when it is not one.
struct ResultsRead {
  std::vector<SceneRow> rows;
  std::vector<std::string> method;
  std::string problem;  // empty when read
};
ResultsRead readResults(const std::string& text, const std::string& name);

}  // namespace stereoprobe::tools
