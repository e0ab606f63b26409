/*
 * Shows what the regions of the selected run say: two table models and a plot, all filled from the
 * figures that RunRegions holds for a run. Refresh is the one way in: it drops picked runs that
 * are gone, looks up the shown run's figures, hands them to both models and rebuilds the plot from
 * scratch. A null pointer for the figures is an ordinary state and empties the tables and the
 * plot. ToggleOverlay changes the list of picked runs and ends in the same Refresh.
 */
#include "app/regions_display.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "app/map_display.h"
#include "app/map_panel.h"
#include "engine/names.h"
#include "toolkit/copy_source.h"
#include "toolkit/picture_menu.h"

namespace stereoprobe::app {

namespace {

namespace names = engine::names;

// The density of the i-th point of a curve (i from 1), percent: i of the 20 steps.
double DensityOf(size_t i) { return 100.0 * double(i) / engine::kSparsificationSteps; }

// One stroke per confidence, the colour being the run's.
Qt::PenStyle StyleOf(engine::Confidence confidence) {
  // Without a default label, compilers can warn when a confidence is added and gets no stroke
  // here; the return after the switch covers values outside the enum.
  switch (confidence) {
    case engine::Confidence::Ratio: return Qt::SolidLine;
    case engine::Confidence::Cost: return Qt::DashDotLine;
    case engine::Confidence::Curvature: return Qt::DotLine;
  }
  return Qt::SolidLine;
}
// A stroke that StyleOf does not use, so the optimal curve differs from the confidences by more
// than its grey.
constexpr Qt::PenStyle kOptimalStyle = Qt::DashLine;
const QColor kOptimalColour(110, 110, 110);
constexpr double kYStep = 5;  // percent: the plot's top is the largest value rounded up to it

// The first value stands at one step, 5 percent, and the last at 100; there is no point at density
// 0.
std::vector<QPointF> CurvePoints(const std::array<double, engine::kSparsificationSteps>& curve) {
  std::vector<QPointF> points;
  for (size_t i = 0; i < curve.size(); ++i) points.emplace_back(DensityOf(i + 1), curve[i]);
  return points;
}

QString Caption(const char* caption) { return QCoreApplication::translate(names::kCaptionContext, caption); }

}  // namespace

RegionsDisplay::RegionsDisplay(MapPanel& panel, const MapDisplay& display, const RunRegions& regions, RunsModel& runs)
    : QObject(&panel), m_panel(panel), m_display(display), m_regions(regions), m_runs(runs) {
  m_regionsModel = new RegionsModel(this);
  m_legendModel = new CauseLegendModel(this);
  panel.RegionsGrid->SetModel(m_regionsModel);
  panel.CauseLegend->SetModel(m_legendModel);
  TLinePlot* plot = panel.SparsificationPlot;
  plot->SetCaptions(tr("плотность, %"),
                    QString::fromStdString(names::badCaption(kWindowRegionRules.badThreshold)) + ", %");
  plot->SetRanges(0, 100, 0, kYStep);
  // Holds the plot pointer by value, because the copy command and the menu call it long after the
  // constructor has returned.
  const auto numbers = [plot] { return plot->TabSeparated(); };
  MakeCopyable(plot, numbers);
  AttachPictureMenu(plot, {[plot] { return plot->size(); }, [plot](QPainter& canvas) { plot->Render(canvas); },
                           numbers});
  Refresh();
}

void RegionsDisplay::ToggleOverlay(int runNumber) {
  // Erasing a number already present keeps the list free of duplicates, so no run is drawn twice;
  // a new one goes to the end.
  const auto found = std::find(m_overlaid.begin(), m_overlaid.end(), runNumber);
  if (found != m_overlaid.end()) {
    m_overlaid.erase(found);
  } else {
    m_overlaid.push_back(runNumber);
  }
  m_runs.setOverlaid(m_overlaid);
  Refresh();
}

void RegionsDisplay::Refresh() {
  // Runs no longer kept are no longer picked.
  std::erase_if(m_overlaid, [this](int number) {
    return std::none_of(m_runs.runs().begin(), m_runs.runs().end(),
                        [number](const auto& run) { return run->number == number; });
  });
  const MapRun* shown = m_display.Shown().get();
  const engine::MapRegions* figures = shown != nullptr ? m_regions.Of(*shown) : nullptr;
  m_regionsModel->SetFigures(figures, kWindowRegionRules.badThreshold);
  m_legendModel->SetFigures(figures);
  ShowPlot(shown, figures);
}

void RegionsDisplay::ShowPlot(const MapRun* shown, const engine::MapRegions* figures) {
  TLinePlot* plot = m_panel.SparsificationPlot;
  std::vector<TPlotLine> lines;
  std::vector<TPlotKey> legend;
  // Adds one curve per confidence in the run's colour but a single legend key, since the strokes
  // are explained once for all runs further down.
  const auto addRun = [&](const MapRun& run, const engine::MapRegions& regions) {
    const QColor colour = RunColour(run.number);
    for (const names::Choice<engine::Confidence>& confidence : names::confidences()) {
      lines.push_back({CurvePoints(regions.sparsification[static_cast<size_t>(confidence.value)].curve), colour,
                       StyleOf(confidence.value), tr("прогон %1 %2").arg(run.number).arg(confidence.word)});
    }
    legend.push_back({colour, Qt::SolidLine, tr("прогон %1").arg(run.number)});
  };
  if (figures != nullptr) {
    addRun(*shown, *figures);
    for (int number : m_overlaid) {
      for (const auto& run : m_runs.runs()) {
        // The shown run has been drawn already and may be among the picked ones too, so it is
        // skipped here.
        if (run->number != number || run.get() == shown) continue;
        // A picked run without figures is left out for now but stays picked, so a later Refresh
        // can draw it.
        if (const engine::MapRegions* other = m_regions.Of(*run)) addRun(*run, *other);
      }
    }
    // The optimal curve depends on the shown run's bad pixels alone.
    lines.push_back({CurvePoints(figures->sparsification.front().optimal), kOptimalColour, kOptimalStyle,
                     tr("прогон %1 optimal").arg(shown->number)});
    // The stroke keys are black because they hold for the curves of any run, whatever its colour.
    for (const names::Choice<engine::Confidence>& confidence : names::confidences()) {
      legend.push_back({Qt::black, StyleOf(confidence.value), Caption(confidence.caption)});
    }
    legend.push_back({kOptimalColour, kOptimalStyle, tr("оптимальная")});
  }
  // Starts at one step, so the axis has a height even without curves. A largest value of 12.3
  // gives ceil(2.46) * 5 = 15, and exactly 15 stays 15; values that are not finite are passed
  // over.
  double top = kYStep;
  for (const TPlotLine& line : lines) {
    for (const QPointF& point : line.Points) {
      if (std::isfinite(point.y())) top = std::max(top, std::ceil(point.y() / kYStep) * kYStep);
    }
  }
  plot->SetRanges(0, 100, 0, top);
  // For a run without figures, the note tells a count still under way from one that is not running
  // for want of a fitting truth map.
  plot->SetNote(shown == nullptr                ? tr("Карта не построена")
                : !m_regions.Counting() && !figures ? tr("Нужна истинная карта размера карты")
                                                    : tr("Области считаются…"));
  plot->SetLines(std::move(lines), std::move(legend));
}

}  // namespace stereoprobe::app
