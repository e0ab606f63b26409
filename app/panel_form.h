#pragma once

// A panel's form description: every control's kind, parent, place, size, texts, accessible name
// and share of the window's growth as data, one row per control in the order they are created
// (a parent before its children). The panels of a page all place their controls on the page's
// one sheet, so their rows read in the sheet's coordinates.

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>
#include <variant>

#include "core/page_layout.h"
#include "toolkit/chart.h"
#include "toolkit/dispatch.h"
#include "toolkit/colour_bar.h"
#include "toolkit/containers.h"
#include "toolkit/heat_table.h"
#include "toolkit/image.h"
#include "toolkit/inputs.h"
#include "toolkit/label.h"
#include "toolkit/line_plot.h"
#include "toolkit/pair_preview.h"
#include "toolkit/point_cloud_view.h"
#include "toolkit/scroll_box.h"
#include "toolkit/slice_view.h"
#include "toolkit/static_text.h"
#include "toolkit/string_grid.h"

namespace stereoprobe::app {

template <class Panel>
using PanelMember =
    std::variant<TLabel* Panel::*, TSpinEdit* Panel::*, TOptionalSpinEdit* Panel::*, TCheckBox* Panel::*, TButton* Panel::*,
                 TProgressBar* Panel::*, TChart* Panel::*, TSliceView* Panel::*, THeatTable* Panel::*,
                 TComboBox* Panel::*, TScrollBox* Panel::*, TImage* Panel::*, TColourBar* Panel::*,
                 TStaticText* Panel::*, TStringGrid* Panel::*, TPointCloudView* Panel::*, TLinePlot* Panel::*,
                 TPairPreview* Panel::*>;
// The sheet itself, or a scroll box of the same panel.
template <class Panel>
using PanelParent = std::variant<std::monostate, TScrollBox* Panel::*>;
inline constexpr std::monostate kOnSheet{};

inline constexpr QRgb kMoneyGreen = 0xC0DCC0;  // the ground of the frame views, for the map's too

template <class Panel>
struct PanelRow {
  const char* Name;
  PanelMember<Panel> Control;
  PanelParent<Panel> Parent;
  int Left, Top, Width, Height;
  const char* Text;        // caption, items (one per line) or, for spin boxes, the value
  const char* Accessible;  // what a screen reader calls it; "" for labels read by their caption
  Growth Grows;
};

namespace detail {

template <class Control>
void applyKindSettings(Control& control, const QString& text) {
  if constexpr (std::is_same_v<Control, TLabel> || std::is_same_v<Control, TButton> ||
                std::is_same_v<Control, TCheckBox> || std::is_same_v<Control, TStaticText>) {
    control.SetCaption(text);
  } else if constexpr (std::is_same_v<Control, TOptionalSpinEdit>) {
    control.SetLimits(std::numeric_limits<int>::min() + 1, std::numeric_limits<int>::max());
    control.SetValue(std::nullopt);
  } else if constexpr (std::is_same_v<Control, TSpinEdit>) {
    // Wide open until the panel sets its limits, so that no value is clamped on the way.
    control.SetLimits(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!text.isEmpty()) control.SetValue(text.toInt());
  } else if constexpr (std::is_same_v<Control, TComboBox>) {
    control.SetItems(text);
  } else if constexpr (std::is_same_v<Control, TScrollBox>) {
    control.SetColor(QColor(kMoneyGreen));
  } else if constexpr (std::is_same_v<Control, TImage>) {
    control.SetStretch(true);
  }
}

template <class Panel>
QWidget* parentWidget(Panel& panel, QWidget* sheet, const PanelParent<Panel>& parent) {
  if (const auto* box = std::get_if<TScrollBox* Panel::*>(&parent)) return (panel.**box)->ClientWidget();
  return sheet;
}

}  // namespace detail

template <class Panel>
TControl* controlOf(Panel& panel, const PanelMember<Panel>& member) {
  return std::visit([&panel](auto pointer) -> TControl* { return panel.*pointer; }, member);
}

namespace detail {

// A label in the row just before a spin box or a list names it (its focus control).
template <class Panel>
void nameByLabels(Panel& panel, std::span<const PanelRow<Panel>> rows) {
  for (size_t k = 0; k + 1 < rows.size(); ++k) {
    const auto* label = std::get_if<TLabel* Panel::*>(&rows[k].Control);
    if (label == nullptr) continue;
    const PanelMember<Panel>& next = rows[k + 1].Control;
    if (std::holds_alternative<TSpinEdit* Panel::*>(next) || std::holds_alternative<TOptionalSpinEdit* Panel::*>(next) ||
        std::holds_alternative<TComboBox* Panel::*>(next)) {
      (panel.**label)->SetFocusControl(controlOf(panel, next)->Widget());
    }
  }
}

}  // namespace detail

// Creates every control of the rows, named, placed, captioned in the window's language (the
// rows' texts are translated in the context of the panel's class, as its tr() is) and shown.
// A label just before a spin box or a list names it for screen readers.
template <class Panel>
void buildPanel(Panel& panel, QWidget* sheet, std::span<const PanelRow<Panel>> rows) {
  const char* context = Panel::staticMetaObject.className();
  for (const PanelRow<Panel>& row : rows) {
    QWidget* parent = detail::parentWidget(panel, sheet, row.Parent);
    std::visit(
        [&](auto pointer) {
          using Control = std::remove_pointer_t<std::remove_reference_t<decltype(panel.*pointer)>>;
          auto* control = new Control(parent);
          panel.*pointer = control;
          control->SetName(row.Name);
          control->SetBounds(row.Left, row.Top, row.Width, row.Height);
          detail::applyKindSettings(*control, QCoreApplication::translate(context, row.Text));
          if (*row.Accessible != '\0') control->SetAccessibleName(QString::fromUtf8(row.Accessible));
          control->SetVisible(true);
        },
        row.Control);
  }
  detail::nameByLabels(panel, rows);
}

// Places every control on the sheet for a window grown by that many pixels beyond its design
// size; a control inside a scroll box is that box's to size and scroll.
template <class Panel>
void layOutPanel(Panel& panel, std::span<const PanelRow<Panel>> rows, int32_t grownWidth,
                 int32_t grownHeight) {
  for (const PanelRow<Panel>& row : rows) {
    if (!std::holds_alternative<std::monostate>(row.Parent)) continue;
    const ControlPlace place =
        grownPlace({row.Left, row.Top, row.Width, row.Height}, row.Grows, grownWidth, grownHeight);
    controlOf(panel, row.Control)->SetBounds(place.left, place.top, place.width, place.height);
  }
}

}  // namespace stereoprobe::app
