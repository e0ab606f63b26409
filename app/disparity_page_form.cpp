// The form description of the page "Диспаратность": every control's kind, parent, place, size,
// texts, accessible name and share of the window's growth as data, row for row in the order
// the controls are created (a parent before its children).

#include <QApplication>
#include <QKeySequence>
#include <QPointer>
#include <limits>
#include <memory>
#include <vector>
#include <variant>

#include "app/disparity_page.h"
#include "app/unit1.h"
#include "core/page_layout.h"

namespace {

using stereoprobe::Growth;
using stereoprobe::Share;

using Member =
    std::variant<TLabel* TDisparityPage::*, TSpinEdit* TDisparityPage::*, TCheckBox* TDisparityPage::*,
                 TButton* TDisparityPage::*, TProgressBar* TDisparityPage::*, TChart* TDisparityPage::*,
                 TSliceView* TDisparityPage::*, THeatTable* TDisparityPage::*,
                 TComboBox* TDisparityPage::*, TScrollBox* TDisparityPage::*, TImage* TDisparityPage::*,
                 TColourBar* TDisparityPage::*, TStaticText* TDisparityPage::*>;
using Holder = std::variant<TTabSheet* TDisparityPage::*, TScrollBox* TDisparityPage::*>;

#define CONTROL(name) #name, &TDisparityPage::name
constexpr TTabSheet* TDisparityPage::*kPage = &TDisparityPage::TabSheet2;

// Shares of the window's growth: the left column (curve, slice) takes half of the width, the
// map the other half; the curve takes half of the height, the slice the rest, the map all.
constexpr Growth kFixed{Share::None, Share::None, Share::None, Share::None};
constexpr Growth kCurve{Share::None, Share::Half, Share::None, Share::Half};
constexpr Growth kUnderCurve{Share::None, Share::None, Share::Half, Share::None};
constexpr Growth kUnderCurveWide{Share::None, Share::Half, Share::Half, Share::None};
constexpr Growth kSlice{Share::None, Share::Half, Share::Half, Share::Rest};
constexpr Growth kBottomLeft{Share::None, Share::None, Share::All, Share::None};
constexpr Growth kMapTools{Share::Half, Share::None, Share::None, Share::None};
constexpr Growth kMap{Share::Half, Share::Rest, Share::None, Share::All};
constexpr Growth kMapLegend{Share::All, Share::None, Share::None, Share::All};
constexpr Growth kUnderMap{Share::Half, Share::Rest, Share::All, Share::None};

constexpr int kMapScaleAuto = 0;       // the ground-truth scale box: 0 lets the file's form decide
constexpr int kMaxTruthScale = 65535;  // a 16-bit PNG stores at most this much per pixel
constexpr int kMaxPercent = 100;
constexpr int kMaxTolerance = 2 * stereoprobe::engine::kMaxAbsDisparity;

struct PageRow {
  const char* Name;
  Member Control;
  Holder Parent;
  int Left, Top, Width, Height;
  const char* Text;        // caption, items (one per line) or, for spin boxes, the value
  const char* Accessible;  // what a screen reader calls it; "" for labels read by their caption
  Growth Grows;
};

// clang-format off
const PageRow kRows[] = {
// name/member             parent                      Left Top Width Height text                              accessible name        growth
{CONTROL(Label7),        kPage,                        8,   8,   28, 13, "d от",                             "",                    kFixed},
{CONTROL(SpinEdit1),     kPage,                       36,   4,   60, 22, "",                                 "minimum disparity",   kFixed},
{CONTROL(Label8),        kPage,                      102,   8,   18, 13, "до",                               "",                    kFixed},
{CONTROL(SpinEdit2),     kPage,                      120,   4,   60, 22, "",                                 "maximum disparity",   kFixed},
{CONTROL(CheckBox1),     kPage,                      192,   6,  118, 18, "Уникальность, %",                  "uniqueness",          kFixed},
{CONTROL(SpinEdit3),     kPage,                      310,   4,   48, 22, "15",                               "uniqueness percent",  kFixed},
{CONTROL(CheckBox2),     kPage,                      368,   6,  132, 18, "Проверка Л-П, пикс.",              "left-right check",    kFixed},
{CONTROL(SpinEdit4),     kPage,                      500,   4,   44, 22, "1",                                "left-right tolerance", kFixed},
{CONTROL(CheckBox3),     kPage,                      554,   6,   92, 18, "Субпиксели",                       "subpixel",            kFixed},
{CONTROL(Button3),       kPage,                      652,   3,  112, 25, "Построить карту",                  "build the map",       kFixed},
{CONTROL(Button4),       kPage,                      768,   3,   80, 25, "Отменить",                         "cancel the map",      kFixed},
{CONTROL(ProgressBar1),  kPage,                      854,   5,  150, 21, "",                                 "map progress",        kFixed},
{CONTROL(Chart1),        kPage,                        8,  32,  488, 188, "",                                "cost curve",          kCurve},
{CONTROL(Label9),        kPage,                        8, 226,  170, 13, "",                                 "",                    kUnderCurve},
{CONTROL(Label10),       kPage,                        8, 242,  300, 13, "",                                 "",                    kUnderCurve},
{CONTROL(Button5),       kPage,                      316, 226,  180, 25, "Лучшее совпадение (Ctrl+M)",       "best match",          kUnderCurve},
{CONTROL(PaintBox1),     kPage,                        8, 260,  488, 156, "",                                "cost slice",          kSlice},
{CONTROL(PaintBox2),     kPage,                        8, 420,  300, 106, "",                                "comparison table",    kBottomLeft},
{CONTROL(Label11),       kPage,                      316, 424,  180, 13, "",                                 "",                    kBottomLeft},
{CONTROL(ComboBox1),     kPage,                      504,  32,  124, 22, "Оценка\nИстинная карта\nОшибка",   "map kind",            kMapTools},
{CONTROL(Button6),       kPage,                      634,  31,  128, 25, "Истинная карта…",                  "load ground truth",   kMapTools},
{CONTROL(Label12),       kPage,                      768,  37,   52, 13, "масштаб",                          "",                    kMapTools},
{CONTROL(SpinEdit5),     kPage,                      820,  32,   64, 22, "0",                                "ground truth scale",  kMapTools},
{CONTROL(Button7),       kPage,                      890,  31,  114, 25, "Сохранить карту…",                 "save the map",        kMapTools},
{CONTROL(Button8),       kPage,                      504,  58,   26, 22, "+",                                "zoom in, map",        kMapTools},
{CONTROL(Button9),       kPage,                      532,  58,   26, 22, "−",                                "zoom out, map",       kMapTools},
{CONTROL(ComboBox2),     kPage,                      564,  58,  150, 22, "Дыры: плохие\nДыры: не считать\nДыры: заполнить", "holes", kMapTools},
{CONTROL(Label13),       kPage,                      720,  62,  284, 13, "Карта не построена",               "",                    kMapTools},
{CONTROL(ScrollBox3),    kPage,                      504,  84,  440, 268, "",                                "map view",            kMap},
{CONTROL(Image6),        &TDisparityPage::ScrollBox3,  0,   0,  436, 296, "",                                "disparity map",       kFixed},
{CONTROL(ColourBar1),    kPage,                      948,  84,   56, 268, "",                                "colour legend",       kMapLegend},
{CONTROL(StaticText1),   kPage,                      504, 356,  500, 15, "",                                 "map readout",         kUnderMap},
{CONTROL(StaticText2),   kPage,                      504, 374,  500, 152, "",                                "metrics",             kUnderMap},
};
// clang-format on
#undef CONTROL

// Limits of the spin boxes: the engine's own for the range, the tolerance and the percent.
struct SpinLimits {
  TSpinEdit* TDisparityPage::*Control;
  int Min, Max;
};
const SpinLimits kLimits[] = {
    {&TDisparityPage::SpinEdit1, -stereoprobe::engine::kMaxAbsDisparity,
     stereoprobe::engine::kMaxAbsDisparity},
    {&TDisparityPage::SpinEdit2, -stereoprobe::engine::kMaxAbsDisparity,
     stereoprobe::engine::kMaxAbsDisparity},
    {&TDisparityPage::SpinEdit3, 0, kMaxPercent},
    {&TDisparityPage::SpinEdit4, 0, kMaxTolerance},
    {&TDisparityPage::SpinEdit5, kMapScaleAuto, kMaxTruthScale},
};

struct ClickBinding {
  TButton* TDisparityPage::*Control;
  void (TDisparityPage::*Handler)(TObject*);
};
const ClickBinding kClicks[] = {
    {&TDisparityPage::Button3, &TDisparityPage::Button3Click},
    {&TDisparityPage::Button4, &TDisparityPage::Button4Click},
    {&TDisparityPage::Button5, &TDisparityPage::Button5Click},
    {&TDisparityPage::Button6, &TDisparityPage::Button6Click},
    {&TDisparityPage::Button7, &TDisparityPage::Button7Click},
    {&TDisparityPage::Button8, &TDisparityPage::Button8Click},
    {&TDisparityPage::Button9, &TDisparityPage::Button9Click},
};

// The arrow keys of the page: the left aim moves by one frame pixel, with Shift the right aim.
// Up is +1 in Y: frame rows count from the bottom.
struct NudgeKey {
  QKeyCombination Keys;
  stereoprobe::Side Side;
  int32_t Dx, Dy;
};
const NudgeKey kNudges[] = {
    {Qt::Key_Left, stereoprobe::Side::Left, -1, 0},
    {Qt::Key_Right, stereoprobe::Side::Left, +1, 0},
    {Qt::Key_Up, stereoprobe::Side::Left, 0, +1},
    {Qt::Key_Down, stereoprobe::Side::Left, 0, -1},
    {Qt::ShiftModifier | Qt::Key_Left, stereoprobe::Side::Right, -1, 0},
    {Qt::ShiftModifier | Qt::Key_Right, stereoprobe::Side::Right, +1, 0},
    {Qt::ShiftModifier | Qt::Key_Up, stereoprobe::Side::Right, 0, +1},
    {Qt::ShiftModifier | Qt::Key_Down, stereoprobe::Side::Right, 0, -1},
};
const QKeySequence kBestMatchKey(Qt::ControlModifier | Qt::Key_M);

constexpr QRgb kMoneyGreen = 0xC0DCC0;  // the ground of the frame views, for the map's too

template <class Control>
void ApplyKindSettings(Control& control, const PageRow& row) {
  const QString text = QString::fromUtf8(row.Text);
  if constexpr (std::is_same_v<Control, TLabel> || std::is_same_v<Control, TButton> ||
                std::is_same_v<Control, TCheckBox> || std::is_same_v<Control, TStaticText>) {
    control.SetCaption(text);
  } else if constexpr (std::is_same_v<Control, TSpinEdit>) {
    // Wide open until the limits below are set, so that no value is clamped on the way.
    control.SetLimits(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!text.isEmpty()) control.SetValue(StrToInt(text));
  } else if constexpr (std::is_same_v<Control, TComboBox>) {
    control.SetItems(text);
  } else if constexpr (std::is_same_v<Control, TScrollBox>) {
    control.SetColor(QColor(kMoneyGreen));
  } else if constexpr (std::is_same_v<Control, TImage>) {
    control.SetStretch(true);
  }
}

QWidget* ParentWidget(TDisparityPage& page, const Holder& parent) {
  return std::visit([&page](auto pointer) -> QWidget* { return (page.*pointer)->ClientWidget(); },
                    parent);
}

TControl* ControlOf(TDisparityPage& page, const Member& member) {
  return std::visit([&page](auto pointer) -> TControl* { return page.*pointer; }, member);
}

void CreateControl(TDisparityPage& page, const PageRow& row) {
  QWidget* parent = ParentWidget(page, row.Parent);
  std::visit(
      [&](auto pointer) {
        using Control = std::remove_pointer_t<std::remove_reference_t<decltype(page.*pointer)>>;
        auto* control = new Control(parent);
        page.*pointer = control;
        control->SetName(row.Name);
        control->SetBounds(row.Left, row.Top, row.Width, row.Height);
        ApplyKindSettings(*control, row);
        if (*row.Accessible != '\0') control->SetAccessibleName(QString::fromUtf8(row.Accessible));
        control->SetVisible(true);
      },
      row.Control);
}

void BindEvents(TDisparityPage& page) {
  for (const ClickBinding& binding : kClicks) {
    (page.*binding.Control)->OnClick = Bind(&page, binding.Handler);
  }
  for (TSpinEdit* range : {page.SpinEdit1, page.SpinEdit2}) {
    range->OnChange = Bind(&page, &TDisparityPage::RangeChange);
  }
  for (TCheckBox* option : {page.CheckBox1, page.CheckBox2, page.CheckBox3}) {
    option->OnClick = Bind(&page, &TDisparityPage::OptionChange);
  }
  for (TSpinEdit* value : {page.SpinEdit3, page.SpinEdit4}) {
    value->OnChange = Bind(&page, &TDisparityPage::OptionChange);
  }
  page.Chart1->OnMouseMove = Bind(&page, &TDisparityPage::Chart1MouseMove);
  page.Chart1->OnClick = Bind(&page, &TDisparityPage::Chart1Click);
  page.Image6->OnMouseMove = Bind(&page, &TDisparityPage::Image6MouseMove);
  page.Image6->OnClick = Bind(&page, &TDisparityPage::Image6Click);
  page.ComboBox1->OnChange = Bind(&page, &TDisparityPage::ComboBox1Change);
  page.ComboBox2->OnChange = Bind(&page, &TDisparityPage::ComboBox2Change);
}

// Keys are shortcuts of the whole window, so that they work whichever control has the focus;
// a control that uses a key itself (the spin boxes' arrows) keeps it.
void BindKeys(TDisparityPage& page, TForm1& form) {
  auto* bestMatch = new QShortcut(kBestMatchKey, &form);
  QObject::connect(bestMatch, &QShortcut::activated, &page,
                   [&page] { Dispatch([&page] { page.BestMatch(); }); });
  // The form owns the shortcuts (a shortcut works within its parent's window).
  auto nudges = std::make_shared<std::vector<QPointer<QShortcut>>>();
  for (const NudgeKey& key : kNudges) {
    auto* shortcut = new QShortcut(QKeySequence(key.Keys), &form);
    nudges->push_back(shortcut);
    shortcut->setEnabled(false);
    QObject::connect(shortcut, &QShortcut::activated, &page,
                     [&page, key] { Dispatch([&] { page.Nudge(key.Side, key.Dx, key.Dy); }); });
  }
  // Only while the page is shown, and not while a spin box or a list has the focus: on the
  // first page and in those controls the arrows keep their usual work. The focus also moves
  // while the window is being destroyed, so the controls are held by guarded pointers and the
  // window itself is never touched here.
  const QPointer<QTabWidget> pages = form.PageControl1;
  const QPointer<QWidget> sheet = page.TabSheet2;
  const auto enableNudges = [pages, sheet, nudges] {
    if (pages == nullptr || sheet == nullptr) return;
    QWidget* focus = QApplication::focusWidget();
    const bool stepping = qobject_cast<QAbstractSpinBox*>(focus) || qobject_cast<QComboBox*>(focus);
    const bool shown = pages->currentWidget() == sheet;
    for (const QPointer<QShortcut>& shortcut : *nudges) {
      if (shortcut != nullptr) shortcut->setEnabled(shown && !stepping);
    }
  };
  QObject::connect(form.PageControl1, &QTabWidget::currentChanged, page.TabSheet2, enableNudges);
  QObject::connect(qApp, &QApplication::focusChanged, page.TabSheet2, enableNudges);
}

}  // namespace

void LayOutDisparityPage(TDisparityPage& page, int32_t grownWidth, int32_t grownHeight) {
  for (const PageRow& row : kRows) {
    // The map image belongs to its scroll box, which sizes and scrolls it.
    if (!std::holds_alternative<TTabSheet* TDisparityPage::*>(row.Parent)) continue;
    const stereoprobe::ControlPlace place = stereoprobe::grownPlace(
        {row.Left, row.Top, row.Width, row.Height}, row.Grows, grownWidth, grownHeight);
    ControlOf(page, row.Control)->SetBounds(place.left, place.top, place.width, place.height);
  }
}

void BuildDisparityPage(TDisparityPage& page, TForm1& form) {
  page.TabSheet2 = new TTabSheet(form.PageControl1);
  page.TabSheet2->SetName("TabSheet2");
  page.TabSheet2->SetCaption("Диспаратность");
  for (const PageRow& row : kRows) CreateControl(page, row);
  for (const SpinLimits& limits : kLimits) (page.*limits.Control)->SetLimits(limits.Min, limits.Max);
  const stereoprobe::engine::MatchParams defaults;
  page.SpinEdit1->SetValue(defaults.minDisparity);
  page.SpinEdit2->SetValue(defaults.maxDisparity);
  page.SpinEdit5->setSpecialValueText("авто");
  page.SaveDialog1 = new TSaveDialog(&page);
  page.SaveDialog1->setObjectName("SaveDialog1");
  page.SaveDialog1->SetFilters({"PFM (*.pfm)", "16-битный PNG, как в KITTI (*.png)", "Цветная картинка (*.png)"});
  BindEvents(page);
  BindKeys(page, form);
}
