#include "engine/names.h"

#include <algorithm>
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
// clang-format on

template <class Value>
const Choice<Value>& entryOf(std::span<const Choice<Value>> choices, Value value) {
  return *std::find_if(choices.begin(), choices.end(), [value](const Choice<Value>& c) { return c.value == value; });
}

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
    if (k > 0) text += k + 1 == choices.size() ? " or " : ", ";
    text += choices[k].word;
  }
  return text;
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

const Score* scoreKeyed(std::string_view key) {
  for (const Score& score : kScores) {
    if (key == score.key) return &score;
  }
  return nullptr;
}

const Score& scoreOf(double Scores::*value) {
  return *std::find_if(std::begin(kScores), std::end(kScores), [value](const Score& s) { return s.value == value; });
}

std::string nonOccludedColumn(const Score& score) { return std::string(kNonOccludedKey) + "_" + score.key; }
std::string nonOccludedCaption(const Score& score) { return std::string(kNonOccludedKey) + " " + score.caption; }

}  // namespace stereoprobe::engine::names
