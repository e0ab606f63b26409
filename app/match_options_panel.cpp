#include "app/match_options_panel.h"

#include <QSignalBlocker>
#include <algorithm>

#include "app/disparity_growth.h"
#include "core/shift_table.h"

namespace stereoprobe::app {

namespace {

using Panel = MatchOptionsPanel;
using growth::kFixed;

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
{CONTROL(CostBox),           kOnSheet, 160,  30,  128, 22, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "SAD (как в таблице)\nCensus"), "cost", kFixed},
{CONTROL(CensusRadiusLabel), kOnSheet, 296,  34,   12, 13, "c",                   "",                     kFixed},
{CONTROL(CensusRadiusBox),   kOnSheet, 310,  30,   40, 22, "2",                   "census radius",        kFixed},
{CONTROL(AggregationLabel),  kOnSheet, 358,  34,   60, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "агрегация"), "", kFixed},
{CONTROL(AggregationBox),    kOnSheet, 420,  30,  110, 22, QT_TRANSLATE_NOOP("stereoprobe::app::MatchOptionsPanel", "Окно\nSGM, 4 пути\nSGM, 8 путей"), "aggregation", kFixed},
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
constexpr int kCensusItem = 1;  // of CostBox: SAD, census
constexpr int kBoxItem = 0;     // of AggregationBox: box, 4 paths, 8 paths
constexpr engine::Aggregation kAggregations[] = {engine::Aggregation::Box, engine::Aggregation::Sgm4,
                                                 engine::Aggregation::Sgm8};
constexpr int kMaxTolerance = 2 * engine::kMaxAbsDisparity;

}  // namespace

MatchOptionsPanel::MatchOptionsPanel(QWidget* sheet, StudyState& study, QObject* owner)
    : QObject(owner), m_study(study) {
  buildPanel<Panel>(*this, sheet, kRows);
  // The engine's own limits for the range, the tolerance and the percent.
  MinDisparityBox->SetLimits(-engine::kMaxAbsDisparity, engine::kMaxAbsDisparity);
  MaxDisparityBox->SetLimits(-engine::kMaxAbsDisparity, engine::kMaxAbsDisparity);
  UniquenessBox->SetLimits(0, kMaxPercent);
  LeftRightBox->SetLimits(0, kMaxTolerance);
  RadiusBox->SetLimits(kMinRadius, kMaxRadius);
  RadiusBox->SetValue(study.radius());
  const engine::MatchParams defaults;
  MinDisparityBox->SetValue(defaults.minDisparity);
  MaxDisparityBox->SetValue(defaults.maxDisparity);
  CensusRadiusBox->SetLimits(kMinCensusRadius, kMaxCensusRadius);
  CensusRadiusBox->SetValue(defaults.censusRadius);
  P1Box->SetLimits(0, engine::kMaxPenalty);
  P2Box->SetLimits(0, engine::kMaxPenalty);
  ShowDefaultPenalties();
  EnableMethodControls();

  for (TSpinEdit* range : {MinDisparityBox, MaxDisparityBox}) range->OnChange = Bind(this, &Panel::RangeChange);
  for (TCheckBox* option : {UniquenessCheck, LeftRightCheck, SubpixelCheck, LiveCheck}) {
    option->OnClick = Bind(this, &Panel::OptionChange);
  }
  for (TSpinEdit* value : {UniquenessBox, LeftRightBox}) value->OnChange = Bind(this, &Panel::OptionChange);
  RadiusBox->OnChange = Bind(this, &Panel::RadiusBoxChange);
  for (TComboBox* method : {CostBox, AggregationBox}) method->OnChange = Bind(this, &Panel::MethodChange);
  CensusRadiusBox->OnChange = Bind(this, &Panel::MethodChange);
  for (TSpinEdit* penalty : {P1Box, P2Box}) penalty->OnChange = Bind(this, &Panel::PenaltyChange);
  // Setting the value the box already shows raises nothing, so the two boxes cannot ping-pong.
  connect(&study, &StudyState::radiusChanged, RadiusBox, [this](int32_t radius) {
    RadiusBox->SetValue(radius);
    Dispatch([this] { ShowDefaultPenalties(); });
  });
}

void MatchOptionsPanel::MethodChange(TObject*) {
  ShowDefaultPenalties();
  EnableMethodControls();
  emit changed();
}

// P2 >= P1 is kept by moving the other one, as the range's ends are.
void MatchOptionsPanel::PenaltyChange(TObject* Sender) {
  if (Sender == P1Box && P2Box->Value() < P1Box->Value()) P2Box->SetValue(P1Box->Value());
  if (Sender == P2Box && P1Box->Value() > P2Box->Value()) P1Box->SetValue(P2Box->Value());
  emit changed();
}

void MatchOptionsPanel::ShowDefaultPenalties() {
  const engine::MatchParams params = Method();
  const engine::Penalties penalties = engine::defaultPenalties(params.cost, params.radius, params.censusRadius);
  const QSignalBlocker quietP1(P1Box);
  const QSignalBlocker quietP2(P2Box);
  P1Box->SetValue(penalties.p1);
  P2Box->SetValue(penalties.p2);
}

void MatchOptionsPanel::EnableMethodControls() {
  const bool census = CostBox->ItemIndex() == kCensusItem;
  const bool semiGlobal = AggregationBox->ItemIndex() != kBoxItem;
  CensusRadiusBox->setEnabled(census);
  P1Box->setEnabled(semiGlobal);
  P2Box->setEnabled(semiGlobal);
}

engine::MatchParams MatchOptionsPanel::Method() const {
  engine::MatchParams params;
  params.radius = m_study.radius();
  params.cost = CostBox->ItemIndex() == kCensusItem ? engine::CostKind::Census : engine::CostKind::Sad;
  params.censusRadius = CensusRadiusBox->Value();
  params.aggregation = kAggregations[std::clamp(AggregationBox->ItemIndex(), 0, 2)];
  return params;
}

void MatchOptionsPanel::RadiusBoxChange(TObject*) { m_study.setRadius(RadiusBox->Value()); }

void MatchOptionsPanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kRows, grownWidth, grownHeight);
}

engine::MatchParams MatchOptionsPanel::Params() const {
  engine::MatchParams params = Method();
  if (params.aggregation != engine::Aggregation::Box) {
    params.p1 = P1Box->Value();
    params.p2 = P2Box->Value();
  }
  params.minDisparity = MinDisparityBox->Value();
  params.maxDisparity = MaxDisparityBox->Value();
  if (UniquenessCheck->Checked()) params.uniquenessPercent = UniquenessBox->Value();
  if (LeftRightCheck->Checked()) params.leftRightTolerance = LeftRightBox->Value();
  params.subpixel = SubpixelCheck->Checked();
  return params;
}

// The range is kept within the engine's limits by moving the other end: the end the user
// moved stays where it was put.
void MatchOptionsPanel::SetRange(int32_t minDisparity, int32_t maxDisparity) {
  m_settingRange = true;
  MinDisparityBox->SetValue(std::min(minDisparity, MaxDisparityBox->Value()));
  MaxDisparityBox->SetValue(maxDisparity);
  MinDisparityBox->SetValue(minDisparity);
  m_settingRange = false;
}

void MatchOptionsPanel::RangeChange(TObject* Sender) {
  if (!m_settingRange) m_rangeByHand = true;
  const int widest = engine::kMaxDisparityCount - 1;
  const int low = MinDisparityBox->Value();
  const int high = MaxDisparityBox->Value();
  if (Sender == MinDisparityBox) {
    MaxDisparityBox->SetValue(std::clamp(high, low, low + widest));
  } else {
    MinDisparityBox->SetValue(std::clamp(low, high - widest, high));
  }
  emit changed();
}

void MatchOptionsPanel::OptionChange(TObject*) { emit changed(); }

}  // namespace stereoprobe::app
