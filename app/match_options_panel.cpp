/*
 * Keeps one engine::MatchParams, m_params, in step with the two rows of controls. An edit by the
 * user reaches a change handler, which reads the controls into m_params, moves a paired control
 * where a rule demands it and emits changed. A value set by code goes the other way, through
 * ShowParams, and SetParams and SetRange then read the controls back, since limits may have
 * altered it. While m_showing is set, the range, option, method and penalty handlers return at
 * once, so half-written controls are never read or announced. The radius lives in StudyState
 * instead: RadiusBox writes it there, and Params() adds it to the copy it returns.
 */
#include "app/match_options_panel.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <algorithm>

#include "app/disparity_growth.h"
#include "core/shift_table.h"
#include "engine/names.h"

namespace stereoprobe::app {

namespace {

using Panel = MatchOptionsPanel;
using growth::kFixed;

// CONTROL(RadiusBox) expands to "RadiusBox", &Panel::RadiusBox, the first two fields of a
// PanelRow. The order of the rows matters beyond creation: a label has to stand directly before
// its spin box or list, because buildPanel links it to the next row only.
#define CONTROL(name) #name, &Panel::name

// clang-format off
const PanelRow<Panel> kRows[] = {
// name/member               parent   Left Top Width Height text                  accessible name         growth
{CONTROL(MinDisparityLabel), kOnSheet,   8,   8,   28, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "d от"),                "",                     kFixed},
{CONTROL(MinDisparityBox),   kOnSheet,  36,   4,   60, 22, "",                    "minimum disparity",    kFixed},
{CONTROL(MaxDisparityLabel), kOnSheet, 102,   8,   18, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "до"),                  "",                     kFixed},
{CONTROL(MaxDisparityBox),   kOnSheet, 120,   4,   60, 22, "",                    "maximum disparity",    kFixed},
{CONTROL(UniquenessCheck),   kOnSheet, 192,   6,  118, 18, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "Уникальность, %"),     "uniqueness",           kFixed},
{CONTROL(UniquenessBox),     kOnSheet, 310,   4,   48, 22, "15",                  "uniqueness percent",   kFixed},
{CONTROL(LeftRightCheck),    kOnSheet, 368,   6,  132, 18, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "Проверка Л-П, пикс."), "left-right check",     kFixed},
{CONTROL(LeftRightBox),      kOnSheet, 500,   4,   44, 22, "1",                   "left-right tolerance", kFixed},
{CONTROL(SubpixelCheck),     kOnSheet, 554,   6,   92, 18, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "Субпиксели"),          "subpixel",             kFixed},
{CONTROL(RadiusLabel),       kOnSheet,   8,  34,   40, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "радиус"),              "",                     kFixed},
{CONTROL(RadiusBox),         kOnSheet,  50,  30,   44, 22, "",                    "radius",               kFixed},
{CONTROL(CostLabel),         kOnSheet, 102,  34,   56, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "стоимость"), "", kFixed},
{CONTROL(CostBox),           kOnSheet, 160,  30,  128, 22, "",                    "cost",                 kFixed},
{CONTROL(CensusRadiusLabel), kOnSheet, 296,  34,   12, 13, "c",                   "",                     kFixed},
{CONTROL(CensusRadiusBox),   kOnSheet, 310,  30,   40, 22, "2",                   "census radius",        kFixed},
{CONTROL(AggregationLabel),  kOnSheet, 358,  34,   60, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "агрегация"), "", kFixed},
{CONTROL(AggregationBox),    kOnSheet, 420,  30,  110, 22, "",                    "aggregation",          kFixed},
{CONTROL(P1Label),           kOnSheet, 538,  34,   16, 13, "P1",                  "",                     kFixed},
{CONTROL(P1Box),             kOnSheet, 556,  30,   72, 22, "",                    "P1",                   kFixed},
{CONTROL(P2Label),           kOnSheet, 636,  34,   16, 13, "P2",                  "",                     kFixed},
{CONTROL(P2Box),             kOnSheet, 654,  30,   80, 22, "",                    "P2",                   kFixed},
{CONTROL(LiveCheck),         kOnSheet, 744,  32,  150, 18, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "Живое обновление"), "live", kFixed},
};
// clang-format on
#undef CONTROL

constexpr int kMaxPercent = 100;
constexpr int kMinCensusRadius = 1;
constexpr int kMaxCensusRadius = 3;
// The widest gap two disparities can have, from one end of the engine's range to the other: a
// limit of 100 would give 200.
constexpr int kMaxTolerance = 2 * engine::kMaxAbsDisparity;

// The items of a list, in the order of the names table, in the window's language.
template <class Value>
QStringList ItemsOf(std::span<const engine::names::Choice<Value>> choices) {
  // Item k of the list is choice k of the table; IndexOf and ValueAt rely on this, so the items
  // must not be sorted or filtered here.
  QStringList items;
  for (const auto& choice : choices) items << QCoreApplication::translate(engine::names::kCaptionContext, choice.caption);
  return items;
}

// A value that is not in the table selects the first item.
template <class Value>
int IndexOf(std::span<const engine::names::Choice<Value>> choices, Value value) {
  for (size_t k = 0; k < choices.size(); ++k) {
    if (choices[k].value == value) return static_cast<int>(k);
  }
  return 0;
}

// The inverse of IndexOf. The clamp turns an index of -1, a list with nothing selected, into the
// first choice, and one past the end into the last. The table must not be empty: std::clamp needs
// an upper bound that is not below 0.
template <class Value>
Value ValueAt(std::span<const engine::names::Choice<Value>> choices, int index) {
  return choices[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(choices.size()) - 1))].value;
}

}  // namespace

MatchOptionsPanel::MatchOptionsPanel(QWidget* sheet, StudyState& study, QObject* owner)
    : QObject(owner), m_study(study) {
  // The controls exist only after this call, and it leaves the spin boxes wide open. Lists and
  // limits therefore come next, and ShowParams after them, so that its indexes find items and its
  // values meet the real limits.
  buildPanel<Panel>(*this, sheet, kRows);
  CostBox->SetItems(ItemsOf(engine::names::costs()).join('\n'));
  AggregationBox->SetItems(ItemsOf(engine::names::aggregations()).join('\n'));
  // The engine's own limits for the range, the tolerance and the percent.
  MinDisparityBox->SetLimits(-engine::kMaxAbsDisparity, engine::kMaxAbsDisparity);
  MaxDisparityBox->SetLimits(-engine::kMaxAbsDisparity, engine::kMaxAbsDisparity);
  UniquenessBox->SetLimits(0, kMaxPercent);
  LeftRightBox->SetLimits(0, kMaxTolerance);
  RadiusBox->SetLimits(kMinRadius, kMaxRadius);
  RadiusBox->SetValue(study.radius());
  CensusRadiusBox->SetLimits(kMinCensusRadius, kMaxCensusRadius);
  P1Box->SetLimits(0, engine::kMaxPenalty);
  P2Box->SetLimits(0, engine::kMaxPenalty);
  // Runs before the handlers are bound, so the starting values are shown without announcing a
  // change.
  ShowParams();

  for (TSpinEdit* range : {MinDisparityBox, MaxDisparityBox}) range->OnChange = Bind(this, &Panel::RangeChange);
  // LiveCheck has no field in m_params; it shares the handler so that switching it also emits
  // changed.
  for (TCheckBox* option : {UniquenessCheck, LeftRightCheck, SubpixelCheck, LiveCheck}) {
    option->OnClick = Bind(this, &Panel::OptionChange);
  }
  for (TSpinEdit* value : {UniquenessBox, LeftRightBox}) value->OnChange = Bind(this, &Panel::OptionChange);
  RadiusBox->OnChange = Bind(this, &Panel::RadiusBoxChange);
  for (TComboBox* method : {CostBox, AggregationBox}) method->OnChange = Bind(this, &Panel::MethodChange);
  CensusRadiusBox->OnChange = Bind(this, &Panel::MethodChange);
  for (TOptionalSpinEdit* penalty : {P1Box, P2Box}) penalty->OnChange = Bind(this, &Panel::PenaltyChange);
  // Setting the value the box already shows raises nothing, so the two boxes cannot ping-pong.
  // The penalties typed belong to the window they were typed for: a new radius clears them.
  connect(&study, &StudyState::radiusChanged, RadiusBox, [this](int32_t radius) {
    RadiusBox->SetValue(radius);
    m_params.p1.reset();
    m_params.p2.reset();
    Dispatch([this] { ShowDefaultPenalties(); });
  });
}

// The radius inside m_params is not kept up to date, so whatever needs the complete method, as
// PenaltyChange does, has to take it from here.
engine::MatchParams MatchOptionsPanel::Params() const {
  engine::MatchParams params = m_params;
  params.radius = m_study.radius();
  return params;
}

void MatchOptionsPanel::SetParams(const engine::MatchParams& params) {
  m_params = params;
  ShowParams();
  // What the controls' limits made of it.
  m_params.minDisparity = MinDisparityBox->Value();
  m_params.maxDisparity = MaxDisparityBox->Value();
  // An option that is off stays empty; reading its box regardless would switch it on with the
  // number left there. One that is on takes the limited number: 150 percent comes back as 100.
  if (m_params.uniquenessPercent) m_params.uniquenessPercent = UniquenessBox->Value();
  if (m_params.leftRightTolerance) m_params.leftRightTolerance = LeftRightBox->Value();
  m_params.censusRadius = CensusRadiusBox->Value();
  m_params.p1 = P1Box->Value();
  m_params.p2 = P2Box->Value();
  emit changed();
}

void MatchOptionsPanel::ShowParams() {
  const QScopedValueRollback showing(m_showing, true);
  MaxDisparityBox->SetValue(engine::kMaxAbsDisparity);
  MinDisparityBox->SetValue(m_params.minDisparity);
  // The minimum wins: it is read back after its own limits, and the maximum is fitted to it. A
  // range of 10 to 4 becomes 10 to 10, and one that is too wide is cut to kMaxDisparityCount
  // values, both ends counted, hence the - 1.
  MaxDisparityBox->SetValue(std::clamp(m_params.maxDisparity, MinDisparityBox->Value(),
                                       MinDisparityBox->Value() + engine::kMaxDisparityCount - 1));
  UniquenessCheck->SetChecked(m_params.uniquenessPercent.has_value());
  // With the option off, the box keeps its last number, which OptionChange picks up when the
  // option is ticked again.
  if (m_params.uniquenessPercent) UniquenessBox->SetValue(*m_params.uniquenessPercent);
  LeftRightCheck->SetChecked(m_params.leftRightTolerance.has_value());
  if (m_params.leftRightTolerance) LeftRightBox->SetValue(*m_params.leftRightTolerance);
  SubpixelCheck->SetChecked(m_params.subpixel);
  CostBox->SetItemIndex(IndexOf(engine::names::costs(), m_params.cost));
  CensusRadiusBox->SetValue(m_params.censusRadius);
  AggregationBox->SetItemIndex(IndexOf(engine::names::aggregations(), m_params.aggregation));
  P1Box->SetValue(m_params.p1);
  P2Box->SetValue(m_params.p2);
  ShowDefaultPenalties();
  EnableMethodControls();
}

// The typed penalties belong to the method they were typed for: another cost, census radius or
// aggregation clears them, and the boxes show its defaults.
void MatchOptionsPanel::MethodChange(TObject*) {
  if (m_showing) return;
  m_params.cost = ValueAt(engine::names::costs(), CostBox->ItemIndex());
  m_params.censusRadius = CensusRadiusBox->Value();
  m_params.aggregation = ValueAt(engine::names::aggregations(), AggregationBox->ItemIndex());
  m_params.p1.reset();
  m_params.p2.reset();
  {
    // Without the flag, clearing P1Box would run PenaltyChange, which would read the old number
    // still in P2Box back into m_params and announce it.
    const QScopedValueRollback showing(m_showing, true);
    P1Box->SetValue(std::nullopt);
    P2Box->SetValue(std::nullopt);
  }
  // Must follow the assignments above, because the defaults are computed from the cost and census
  // radius in m_params.
  ShowDefaultPenalties();
  EnableMethodControls();
  emit changed();
}

// P2 >= P1 is kept by moving the other one, as the range's ends are; an empty box counts with the
// default it shows.
void MatchOptionsPanel::PenaltyChange(TObject* Sender) {
  if (m_showing) return;
  m_params.p1 = P1Box->Value();
  m_params.p2 = P2Box->Value();
  // Resolves empty penalties to their defaults for the current radius, so a typed value is also
  // compared with a default that is merely shown.
  const engine::Penalties penalties = engine::penaltiesOf(Params());
  if (penalties.p2 < penalties.p1) {
    const QScopedValueRollback showing(m_showing, true);
    // The box just edited wins. With P2 empty and its default 40, typing 50 into P1 stores 50 as
    // P2, which from then on counts as typed. Lowering P2 to 5 while P1 is 10 brings P1 down to 5.
    if (Sender == P1Box) {
      m_params.p2 = penalties.p1;
      P2Box->SetValue(m_params.p2);
    } else {
      m_params.p1 = penalties.p2;
      P1Box->SetValue(m_params.p1);
    }
  }
  emit changed();
}

void MatchOptionsPanel::ShowDefaultPenalties() {
  const engine::Penalties defaults = engine::defaultPenalties(m_params.cost, m_study.radius(), m_params.censusRadius);
  P1Box->SetPlaceholder(defaults.p1);
  P2Box->SetPlaceholder(defaults.p2);
}

// Disabling a box does not clear it: a census radius of 3 is still there after switching to
// another cost and back.
void MatchOptionsPanel::EnableMethodControls() {
  const bool semiGlobal = m_params.aggregation != engine::Aggregation::Box;
  CensusRadiusBox->setEnabled(m_params.cost == engine::CostKind::Census);
  P1Box->setEnabled(semiGlobal);
  P2Box->setEnabled(semiGlobal);
}

// Needs no m_showing check, since ShowParams does not write RadiusBox.
void MatchOptionsPanel::RadiusBoxChange(TObject*) { m_study.setRadius(RadiusBox->Value()); }

void MatchOptionsPanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kRows, grownWidth, grownHeight);
}

// Does not count as an edit by hand: ShowParams holds m_showing, so RangeChange returns before it
// sets m_rangeByHand. Only the two ends are read back, as the other fields have not changed.
void MatchOptionsPanel::SetRange(int32_t minDisparity, int32_t maxDisparity) {
  m_params.minDisparity = minDisparity;
  m_params.maxDisparity = maxDisparity;
  ShowParams();
  m_params.minDisparity = MinDisparityBox->Value();
  m_params.maxDisparity = MaxDisparityBox->Value();
  emit changed();
}

// The range is kept within the engine's limits by moving the other end: the end the user
// moved stays where it was put.
void MatchOptionsPanel::RangeChange(TObject* Sender) {
  if (m_showing) return;
  m_rangeByHand = true;
  const int widest = engine::kMaxDisparityCount - 1;
  const int low = MinDisparityBox->Value();
  const int high = MaxDisparityBox->Value();
  {
    const QScopedValueRollback showing(m_showing, true);
    // Raising the minimum to 20 while the maximum is 10 moves the maximum to 20; lowering the
    // maximum to 5 while the minimum is 10 moves the minimum to 5. If the range is too wide, the
    // other end is pulled in until it spans exactly widest. The moved end lands between its old
    // place and the edited end, so it cannot leave the boxes' limits.
    if (Sender == MinDisparityBox) {
      MaxDisparityBox->SetValue(std::clamp(high, low, low + widest));
    } else {
      MinDisparityBox->SetValue(std::clamp(low, high - widest, high));
    }
  }
  m_params.minDisparity = MinDisparityBox->Value();
  m_params.maxDisparity = MaxDisparityBox->Value();
  // Emitted after the block has restored m_showing, so a control changed by a listener is handled
  // as usual.
  emit changed();
}

// Reads all the options again whichever control was used, so changing the number of an unticked
// option emits changed although that option stays empty.
void MatchOptionsPanel::OptionChange(TObject*) {
  if (m_showing) return;
  m_params.uniquenessPercent =
      UniquenessCheck->Checked() ? std::optional<int32_t>(UniquenessBox->Value()) : std::nullopt;
  m_params.leftRightTolerance =
      LeftRightCheck->Checked() ? std::optional<int32_t>(LeftRightBox->Value()) : std::nullopt;
  m_params.subpixel = SubpixelCheck->Checked();
  emit changed();
}

}  // namespace stereoprobe::app
