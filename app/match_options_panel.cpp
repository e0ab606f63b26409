#include "app/match_options_panel.h"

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
};
// clang-format on
#undef CONTROL

constexpr int kMaxPercent = 100;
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

  for (TSpinEdit* range : {MinDisparityBox, MaxDisparityBox}) range->OnChange = Bind(this, &Panel::RangeChange);
  for (TCheckBox* option : {UniquenessCheck, LeftRightCheck, SubpixelCheck}) {
    option->OnClick = Bind(this, &Panel::OptionChange);
  }
  for (TSpinEdit* value : {UniquenessBox, LeftRightBox}) value->OnChange = Bind(this, &Panel::OptionChange);
  RadiusBox->OnChange = Bind(this, &Panel::RadiusBoxChange);
  // Setting the value the box already shows raises nothing, so the two boxes cannot ping-pong.
  connect(&study, &StudyState::radiusChanged, RadiusBox, [this](int32_t radius) { RadiusBox->SetValue(radius); });
}

void MatchOptionsPanel::RadiusBoxChange(TObject*) { m_study.setRadius(RadiusBox->Value()); }

void MatchOptionsPanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kRows, grownWidth, grownHeight);
}

engine::MatchParams MatchOptionsPanel::Params() const {
  engine::MatchParams params;
  params.radius = m_study.radius();
  params.minDisparity = MinDisparityBox->Value();
  params.maxDisparity = MaxDisparityBox->Value();
  if (UniquenessCheck->Checked()) params.uniquenessPercent = UniquenessBox->Value();
  if (LeftRightCheck->Checked()) params.leftRightTolerance = LeftRightBox->Value();
  params.subpixel = SubpixelCheck->Checked();
  return params;
}

// The range is kept within the engine's limits by moving the other end: the end the user
// moved stays where it was put.
void MatchOptionsPanel::RangeChange(TObject* Sender) {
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
