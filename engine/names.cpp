/*
 * Holds the constant tables that tie enum values and score members to their texts, and the lookups
 * over them. A word from outside goes through named to an optional value, while a value already
 * held goes through of or scoreOf to its row. Regions and causes are found by array position
 * rather than by search, so those two tables depend on row order. The key and column builders near
 * the end join table keys with thresholds formatted by shortestDecimal. The tables have static
 * storage, so the spans, references and pointers handed out stay valid while the program runs.
 */
#include "engine/names.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

// Marks a caption for lupdate without Qt: the window translates it in that context.
#define QT_TRANSLATE_NOOP(context, text) text

namespace stereoprobe::engine::names {

namespace {

// clang-format off
constexpr Choice<CostKind> kCosts[] = {
// value            word      caption                                                       cell
{CostKind::Sad,    "sad",    QT_TRANSLATE_NOOP("stereoprobe::names", "SAD (как в таблице)"), "SAD"},
{CostKind::Census, "census", QT_TRANSLATE_NOOP("stereoprobe::names", "Census"),              "census"},
};

// The Box cell is a Russian word, so it carries the lupdate mark as its caption does; the other
// cells here are plain literals that lupdate does not collect.
constexpr Choice<Aggregation> kAggregations[] = {
{Aggregation::Box,  "box",  QT_TRANSLATE_NOOP("stereoprobe::names", "Окно"),         QT_TRANSLATE_NOOP("stereoprobe::names", "окно")},
{Aggregation::Sgm4, "sgm4", QT_TRANSLATE_NOOP("stereoprobe::names", "SGM, 4 пути"),  "SGM4"},
{Aggregation::Sgm8, "sgm8", QT_TRANSLATE_NOOP("stereoprobe::names", "SGM, 8 путей"), "SGM8"},
};

constexpr Choice<HolesMode> kHoles[] = {
{HolesMode::Bad,     "bad",     QT_TRANSLATE_NOOP("stereoprobe::names", "Дыры: плохие"),     "holes: counted as bad"},
{HolesMode::Exclude, "exclude", QT_TRANSLATE_NOOP("stereoprobe::names", "Дыры: не считать"), "holes: not counted"},
{HolesMode::Fill,    "fill",    QT_TRANSLATE_NOOP("stereoprobe::names", "Дыры: заполнить"),  "holes: filled along the row"},
};

// The captions are the evaluation literature's ("bad 2.0": the threshold with one decimal).
constexpr Score kScores[] = {
{"bad_0.5", "bad 0.5", &Scores::bad05,   ScoreUnit::Percent},
{"bad_1",   "bad 1.0", &Scores::bad1,    ScoreUnit::Percent},
{"bad_2",   "bad 2.0", &Scores::bad2,    ScoreUnit::Percent},
{"bad_4",   "bad 4.0", &Scores::bad4,    ScoreUnit::Percent},
{"avgerr",  "avgerr",  &Scores::avgerr,  ScoreUnit::Pixels},
{"rms",     "rms",     &Scores::rms,     ScoreUnit::Pixels},
{"density", "density", &Scores::density, ScoreUnit::Percent},
{"d1",      "d1",      &Scores::d1,      ScoreUnit::Percent},
};
// of(Region) indexes this array with the enum's numeric value, so a row's position must equal its
// region's value. A row moved or inserted out of step would silently give one region another's key
// and caption.
constexpr RegionName kRegions[] = {
// region                 key              caption
{Region::All,           "all",           QT_TRANSLATE_NOOP("stereoprobe::names", "все известные")},
{Region::NonOccluded,   "nonocc",        QT_TRANSLATE_NOOP("stereoprobe::names", "видимые обеим камерам")},
{Region::Occluded,      "occluded",      QT_TRANSLATE_NOOP("stereoprobe::names", "в окклюзии")},
{Region::Textureless,   "textureless",   QT_TRANSLATE_NOOP("stereoprobe::names", "без текстуры")},
{Region::Discontinuity, "discontinuity", QT_TRANSLATE_NOOP("stereoprobe::names", "у края глубины")},
};

// Row k must hold the cause whose causeIndex is k, because of(Cause) picks the row by that index
// and does not compare the cause field.
constexpr CauseName kCauses[] = {
// cause                 key              caption
{Cause::Occluded,      "occluded",      QT_TRANSLATE_NOOP("stereoprobe::names", "окклюзия")},
{Cause::Discontinuity, "discontinuity", QT_TRANSLATE_NOOP("stereoprobe::names", "край глубины")},
{Cause::Textureless,   "textureless",   QT_TRANSLATE_NOOP("stereoprobe::names", "нет текстуры")},
{Cause::Ambiguous,     "ambiguous",     QT_TRANSLATE_NOOP("stereoprobe::names", "неоднозначность")},
{Cause::Other,         "other",         QT_TRANSLATE_NOOP("stereoprobe::names", "другое")},
};

constexpr Choice<Confidence> kConfidences[] = {
// value                  word         caption                                                      cell
{Confidence::Ratio,     "ratio",     QT_TRANSLATE_NOOP("stereoprobe::names", "Отношение пиков"), "ratio"},
{Confidence::Cost,      "cost",      QT_TRANSLATE_NOOP("stereoprobe::names", "Стоимость"),       "cost"},
{Confidence::Curvature, "curvature", QT_TRANSLATE_NOOP("stereoprobe::names", "Кривизна"),        "curvature"},
};
// clang-format on

template <class Value>
const Choice<Value>& entryOf(std::span<const Choice<Value>> choices, Value value) {
  // The search result is dereferenced directly, so a new enumerator needs its table row before it
  // can be passed here.
  return *std::find_if(choices.begin(), choices.end(), [value](const Choice<Value>& c) { return c.value == value; });
}

// The match is exact and case-sensitive: "sgm8" gives Sgm8, while "SGM8", a prefix or an empty
// word gives nullopt. Captions and cells are not consulted.
template <class Value>
std::optional<Value> named(std::span<const Choice<Value>> choices, std::string_view word) {
  for (const Choice<Value>& choice : choices) {
    if (word == choice.word) return choice.value;
  }
  return std::nullopt;
}

template <class Value>
std::string wordList(std::span<const Choice<Value>> choices) {
  std::string text;
  for (size_t k = 0; k < choices.size(); ++k) {
    // The separator goes before a word: with three choices k = 1 gets ", " and k = 2, where k + 1
    // equals the size, gets " or ". A single choice gets none.
    if (k > 0) text += k + 1 == choices.size() ? " or " : ", ";
    text += choices[k].word;
  }
  return text;
}

// The fewest digits that read back as the same double: 2, 0.5, 0.1.
std::string shortestDecimal(double value) {
  char text[32];
  // to_chars ignores the locale, so the decimal mark is a point in keys and captions alike. It
  // writes no terminating null, hence the string built from text up to end. The shortest form of a
  // double takes at most 24 characters, so 32 leave room.
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::span<const Choice<CostKind>> costs() { return kCosts; }
std::span<const Choice<Aggregation>> aggregations() { return kAggregations; }
std::span<const Choice<HolesMode>> holesModes() { return kHoles; }

const Choice<CostKind>& of(CostKind cost) { return entryOf(costs(), cost); }
const Choice<Aggregation>& of(Aggregation aggregation) { return entryOf(aggregations(), aggregation); }
const Choice<HolesMode>& of(HolesMode holes) { return entryOf(holesModes(), holes); }

std::optional<CostKind> costNamed(std::string_view word) { return named(costs(), word); }
std::optional<Aggregation> aggregationNamed(std::string_view word) { return named(aggregations(), word); }
std::optional<HolesMode> holesNamed(std::string_view word) { return named(holesModes(), word); }

std::string wordsOf(std::span<const Choice<CostKind>> choices) { return wordList(choices); }
std::string wordsOf(std::span<const Choice<Aggregation>> choices) { return wordList(choices); }
std::string wordsOf(std::span<const Choice<HolesMode>> choices) { return wordList(choices); }

std::span<const Score> scores() { return kScores; }

// The pointer refers to the static table row, so the caller must not delete it and has to test it
// for null before use.
const Score* scoreKeyed(std::string_view key) {
  for (const Score& score : kScores) {
    if (key == score.key) return &score;
  }
  return nullptr;
}

// Compares pointers to members, not score values, so no Scores object is needed:
// scoreOf(&Scores::rms) finds the row whose value field is &Scores::rms. As in entryOf, a member
// without a row must not be passed.
const Score& scoreOf(double Scores::*value) {
  return *std::find_if(std::begin(kScores), std::end(kScores), [value](const Score& s) { return s.value == value; });
}

std::span<const RegionName> regions() { return kRegions; }
const RegionName& of(Region region) { return kRegions[size_t(region)]; }

std::span<const CauseName> causes() { return kCauses; }
const CauseName& of(Cause cause) { return kCauses[size_t(causeIndex(cause))]; }
const char* holeCaption() { return QT_TRANSLATE_NOOP("stereoprobe::names", "дыра"); }

std::span<const Choice<Confidence>> confidences() { return kConfidences; }
const Choice<Confidence>& of(Confidence confidence) { return entryOf(confidences(), confidence); }
std::optional<Confidence> confidenceNamed(std::string_view word) { return named(confidences(), word); }
std::string wordsOf(std::span<const Choice<Confidence>> choices) { return wordList(choices); }

// For the thresholds in kScores the result must equal the key spelled there: 2.0 formats as "2"
// and gives "bad_2", 0.5 gives "bad_0.5". A change of number format here would break that
// agreement.
std::string badKey(double threshold) { return "bad_" + shortestDecimal(threshold); }

std::string badCaption(double threshold) {
  std::string text = shortestDecimal(threshold);
  // Only a whole number in plain notation gets the suffix: "4" becomes "4.0", "0.25" already has
  // its point, and "1e+30" is left alone because ".0" after an exponent would not read as a
  // number.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return "bad " + text;
}

std::string regionColumn(Region region, double threshold) { return badKey(threshold) + "_" + of(region).key; }
// The std::string around the first key is needed because two const char* cannot be joined with +.
std::string areaColumn(Confidence confidence) { return std::string(kAreaKey) + "_" + of(confidence).word; }

std::string nonOccludedColumn(const Score& score) { return std::string(kNonOccludedKey) + "_" + score.key; }
std::string nonOccludedCaption(const Score& score) { return std::string(kNonOccludedKey) + " " + score.caption; }

}  // namespace stereoprobe::engine::names
