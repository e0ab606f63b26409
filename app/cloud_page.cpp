/*
 * Builds the "3D" tab from a table of controls and fills its view with points computed from the
 * study's disparity map and calibration. Signals from the study only raise an out-of-date flag;
 * the points are recomputed once the tab is the current one, so several changes behind another tab
 * cost one rebuild. Each rebuild ends with either a cloud or a caption saying what is lacking.
 * Window resizes go through an event filter, which places the same table rows again.
 */
#include "app/cloud_page.h"

#include <QEvent>
#include <QLocale>
#include <iterator>
#include <span>
#include <vector>

#include "app/disparity_growth.h"
#include "app/panel_form.h"
#include "core/cloud_points.h"
#include "core/orbit_camera.h"
#include "engine/depth.h"
#include "engine/frame_colours.h"
#include "engine/pair_view.h"

namespace app = stereoprobe::app;

namespace {

using Page = TCloudPage;
using stereoprobe::app::growth::kFixed;
// The second share is the width's: a window 100 pixels wider makes the 864 pixel caption 964 wide,
// with its left edge still at 136.
constexpr stereoprobe::Growth kWide{stereoprobe::Share::None, stereoprobe::Share::All,
                                    stereoprobe::Share::None, stereoprobe::Share::None};
// Takes all the growth in both directions: 100 wider and 50 taller turns 992 x 496 into 1092 x
// 546.
constexpr stereoprobe::Growth kWhole{stereoprobe::Share::None, stereoprobe::Share::All,
                                     stereoprobe::Share::None, stereoprobe::Share::All};

#define CONTROL(name) #name, &Page::name

// clang-format off
const app::PanelRow<Page> kRows[] = {
// name/member             parent        Left Top Width Height text                                               accessible name      growth
{CONTROL(ResetViewButton), app::kOnSheet,   8,   4,  120, 25, QT_TRANSLATE_NOOP("TCloudPage", "Исходный вид"), "reset view",        kFixed},
{CONTROL(CloudInfo),       app::kOnSheet, 136,  10,  864, 13, "",                                             "",                  kWide},
{CONTROL(CloudView),       app::kOnSheet,   8,  34,  992, 496, "",                                            "point cloud view",  kWhole},
};
// clang-format on
#undef CONTROL

// The view is the last row: without OpenGL it is not made at all.
std::span<const app::PanelRow<Page>> rowsToMake() {
  // CloudView must stay the last row, since the shorter span drops whatever stands there. Creation
  // and layout both use this span, so layout never reaches for a control that was not made.
  return std::span(kRows).first(TPointCloudView::Available() ? std::size(kRows) : std::size(kRows) - 1);
}

}  // namespace

// The window becomes the QObject parent: it owns the page, and CloudPageOf can find it.
TCloudPage::TCloudPage(app::StudyState& study, TForm& window, TPageControl& pages)
    : QObject(&window), m_study(study), m_window(window), m_pages(pages) {
  Sheet = new TTabSheet(&pages);
  Sheet->SetName("CloudSheet");
  Sheet->SetCaption(tr("3D"));
  // buildPanel may leave this member unset, and MakeCloud and ResetViewButtonClick test it for
  // null.
  CloudView = nullptr;
  app::buildPanel<Page>(*this, Sheet, rowsToMake());
  ResetViewButton->OnClick = Bind(this, &Page::ResetViewButtonClick);
  // Taken before the filter goes in, because LayOut measures growth from this size.
  m_designSize = window.size();
  window.installEventFilter(this);

  const auto changed = [this] {
    m_outOfDate = true;
    Dispatch([this] { MakeCloudWhenShown(); });
  };
  connect(&study, &app::StudyState::shownMapChanged, this, changed);
  connect(&study, &app::StudyState::calibrationChanged, this, changed);
  connect(&pages, &QTabWidget::currentChanged, this, [this] { Dispatch([this] { MakeCloudWhenShown(); }); });
  // Runs whether or not the tab is current, so the caption has its text from the start.
  MakeCloud();
}

bool TCloudPage::Shown() const { return m_pages.currentWidget() == Sheet; }

void TCloudPage::ResetViewButtonClick(TObject*) {
  if (CloudView) CloudView->ResetView();
}

void TCloudPage::MakeCloudWhenShown() {
  if (m_outOfDate && Shown()) MakeCloud();
}

void TCloudPage::MakeCloud() {
  // Cleared before the early return too; otherwise each switch to this tab would repeat the work
  // where there is no view.
  m_outOfDate = false;
  if (!CloudView) {
    ResetViewButton->setEnabled(false);
    CloudInfo->SetCaption(tr("Трёхмерный вид недоступен: на этом экране нет OpenGL"));
    return;
  }
  const std::shared_ptr<const stereoprobe::engine::DisparityResult>& map = m_study.shownMap();
  const std::optional<stereoprobe::io::Calibration>& calibration = m_study.calibration();
  // Both stay as they are when an input is lacking, so SetPoints then receives no points in place
  // of the previous cloud.
  std::vector<stereoprobe::CloudPoint> points;
  stereoprobe::OrbitCamera home;
  if (!map) {
    CloudInfo->SetCaption(tr("Карты нет: постройте её на странице «Диспаратность», здесь появится её облако точек"));
  } else if (!calibration) {
    CloudInfo->SetCaption(tr("Нет калибровки: откройте сцену или положите calib.txt рядом с левым кадром"));
  } else if (!calibration->camera) {
    CloudInfo->SetCaption(tr("В калибровке нет геометрии (cam0, doffs, baseline), только диапазон: точек в пространстве не получить"));
  } else {
    // The shown map belongs to the frames now loaded, so the left frame gives its colours.
    const std::vector<uint8_t> colours =
        stereoprobe::engine::rgbOf(stereoprobe::engine::sampleViewOf(m_study.pair(), stereoprobe::Side::Left));
    points = stereoprobe::spreadOut(
        stereoprobe::engine::pointCloud(map->disparity, map->width, map->height, *calibration->camera, colours));
    // Also runs on an empty list, when no pixel gave a point. The median depth and the field of
    // view together set the starting camera.
    const stereoprobe::CloudExtent extent = stereoprobe::cloudExtentOf(points);
    home = stereoprobe::homeCamera(extent.medianDepth,
                                   stereoprobe::fieldOfViewOf(map->height, calibration->camera->focal));
    CloudInfo->SetCaption(
        points.empty() ? tr("В карте нет ни одной точки с глубиной")
                       : tr("Точек: %1, в %2. Тяните, чтобы вращать; колесо приближает; правая кнопка или Shift сдвигает")
            .arg(QLocale().toString(static_cast<qulonglong>(points.size())),
                                      QString::fromStdString(calibration->unit)));
  }
  // Moved only after the caption has read the number of points.
  CloudView->SetPoints(std::move(points), home);
}

bool TCloudPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &m_window && event->type() == QEvent::Resize) LayOut();
  return QObject::eventFilter(watched, event);
}

void TCloudPage::LayOut() {
  // Growth counts from the design size, not from the last resize, so repeated resizes do not add
  // up: growing by 100 and then to 150 passes 150, not 250.
  app::layOutPanel<Page>(*this, rowsToMake(), m_window.width() - m_designSize.width(),
                         m_window.height() - m_designSize.height());
}

// The window must already have its page, as the result is dereferenced unchecked.
TCloudPage& CloudPageOf(TForm& window) { return *window.findChild<TCloudPage*>(); }
