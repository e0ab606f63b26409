#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/confidence.h"
#include "engine/disparity.h"
#include "engine/regions.h"
#include "engine/scores.h"

// Every name a method choice or a score goes by, spelled once: the command line's word, the
// JSON key or value, the CSV column and the window's caption sit side by side, and every
// program, the window and the tests read them from here. The captions are the window's source
// texts (Russian where the window speaks Russian); the window translates them in the context
// kCaptionContext, where lupdate finds them.
namespace stereoprobe::engine::names {

inline constexpr const char* kCaptionContext = "stereoprobe::names";

// A choice of the method: its value, the command line's word (also the JSON value), the
// window's list item and the short cell of the runs table.
template <class Value>
struct Choice {
  Value value;
  const char* word;     // "census": --cost census, "cost": "census"
  const char* caption;  // the item of the window's list
  const char* cell;     // the runs table's cell
};

std::span<const Choice<CostKind>> costs();
std::span<const Choice<Aggregation>> aggregations();
std::span<const Choice<HolesMode>> holesModes();

// The entry of a value; every value of the enums has one.
const Choice<CostKind>& of(CostKind cost);
const Choice<Aggregation>& of(Aggregation aggregation);
const Choice<HolesMode>& of(HolesMode holes);

// The value a command-line word names; nullopt for a word that names none.
std::optional<CostKind> costNamed(std::string_view word);
std::optional<Aggregation> aggregationNamed(std::string_view word);
std::optional<HolesMode> holesNamed(std::string_view word);

// "sad or census", "box, sgm4 or sgm8": the words, for a refusal.
std::string wordsOf(std::span<const Choice<CostKind>> choices);
std::string wordsOf(std::span<const Choice<Aggregation>> choices);
std::string wordsOf(std::span<const Choice<HolesMode>> choices);

// One score of a map against its ground truth.
enum class ScoreUnit { Percent, Pixels };
struct Score {
  const char* key;      // the JSON key and the CSV column: "bad_2"
  const char* caption;  // the window's and the printed tables' caption: "bad 2.0"
  double Scores::*value;
  ScoreUnit unit;
};

// In the order every table lists them: bad 0.5, 1.0, 2.0, 4.0, avgerr, rms, density, d1.
std::span<const Score> scores();

// The score whose key is given; null when none is.
const Score* scoreKeyed(std::string_view key);

// The entry of a member of Scores; every score member has one.
const Score& scoreOf(double Scores::*value);

// The JSON key of known_pixels, which counts pixels rather than scoring them.
inline constexpr const char* kKnownPixelsKey = "known_pixels";

// The scores over the non-occluded known pixels alone (a mask): the JSON object that holds them,
// "nonocc": {...}, and a score of theirs as a column of its own, "nonocc_bad_2" in CSV and
// "nonocc bad 2.0" in the printed tables.
inline constexpr const char* kNonOccludedKey = "nonocc";
std::string nonOccludedColumn(const Score& score);
std::string nonOccludedCaption(const Score& score);

// The regions' scores and the causes of bad pixels (engine/regions.h): the JSON object that
// holds each, "regions": {"all": {"pixels": N, "bad_2": ...}, ...}, "causes": {"occluded": N,
// ...}, and their members.
inline constexpr const char* kRegionsKey = "regions";
inline constexpr const char* kCausesKey = "causes";
inline constexpr const char* kPixelsKey = "pixels";

struct RegionName {
  Region region;
  const char* key;      // the JSON key and the CSV column's suffix: "occluded"
  const char* caption;  // the window's regions table
};
// In the order of Region.
std::span<const RegionName> regions();
const RegionName& of(Region region);

struct CauseName {
  Cause cause;
  const char* key;      // the JSON key: "textureless"
  const char* caption;  // the window's legend and pointer text
};
// The bad causes, in the order they are tried.
std::span<const CauseName> causes();
const CauseName& of(Cause cause);  // a bad cause
// The pointer's word for a bad pixel without an estimate, whatever its cause.
const char* holeCaption();

// The confidences (engine/confidence.h): the word of --confidence, also the JSON key of its
// curve in "sparsification": {"ratio": {"auc": ..., "auc_optimal": ..., "curve": [...]}, ...}.
inline constexpr const char* kSparsificationKey = "sparsification";
inline constexpr const char* kAreaKey = "auc";
inline constexpr const char* kOptimalAreaKey = "auc_optimal";
inline constexpr const char* kCurveKey = "curve";
std::span<const Choice<Confidence>> confidences();
const Choice<Confidence>& of(Confidence confidence);
std::optional<Confidence> confidenceNamed(std::string_view word);
std::string wordsOf(std::span<const Choice<Confidence>> choices);

// The key of bad T, as the scores name theirs: "bad_2", "bad_0.5" (T in its shortest decimal
// form); and its caption, "bad 2.0", "bad 0.25" (at least one decimal).
std::string badKey(double threshold);
std::string badCaption(double threshold);

// The columns stereoprobe-eval --regions adds: bad T over a region, "bad_2_occluded"; the area
// under a confidence's sparsification curve, "auc_ratio"; and the optimal one's, "auc_optimal"
// (the same for every confidence: it depends on the bad pixels' count alone).
std::string regionColumn(Region region, double threshold);
std::string areaColumn(Confidence confidence);

}  // namespace stereoprobe::engine::names
