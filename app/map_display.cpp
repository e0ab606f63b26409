#include "app/map_display.h"

#include <QCoreApplication>
#include <QFile>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "app/load_messages.h"
#include "app/map_panel.h"
#include "app/run_regions.h"
#include "core/map_view.h"
#include "core/study_text.h"
#include "core/zoom.h"
#include "engine/depth.h"
#include "engine/names.h"
#include "io/ground_truth.h"
#include "io/map_files.h"

namespace stereoprobe::app {

namespace {

constexpr int kTruthScaleAuto = 0;  // the ground-truth scale box: 0 lets the file's form decide
// The items of MapKindBox.
enum MapKind { kEstimate = 0, kTruth = 1, kError = 2, kDepth = 3, kCauses = 4, kSparsification = 5 };
constexpr int kLegendGap = 4;  // pixels between the map box and its legend
constexpr QRgb kNoEstimate = 0xFF000000;  // black, as the colour picture draws it
constexpr int32_t kLegendSteps = 256;     // colours in the legend's ramp

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The colour picture's own colours for low..high, lowest first: drawn by the same function as
// the map, so the legend cannot disagree with it.
std::vector<QRgb> LegendRamp(int32_t low, int32_t high) {
  std::vector<float> values(kLegendSteps);
  for (int32_t k = 0; k < kLegendSteps; ++k) {
    values[k] = static_cast<float>(low + (static_cast<double>(high) - low) * k / (kLegendSteps - 1));
  }
  const QImage ramp = io::disparityColourImage(values, kLegendSteps, 1, low, high);
  std::vector<QRgb> colours(kLegendSteps);
  for (int32_t k = 0; k < kLegendSteps; ++k) colours[k] = ramp.pixel(k, 0);
  return colours;
}

bool Inside(FramePoint at, const engine::DisparityResult& map) {
  return at.x >= 1 && at.y >= 1 && at.x <= map.width && at.y <= map.height;
}

}  // namespace

MapDisplay::MapDisplay(MapPanel& panel, StudyState& study, const RunRegions& regions)
    : QObject(&panel), m_panel(panel), m_study(study), m_regions(regions) {
  m_mapViewport = panel.MapBox->viewport();
  m_mapViewport->installEventFilter(this);
  panel.MapImage->OnMouseMove = Bind(this, &MapDisplay::MapImageMouseMove);
  panel.MapImage->OnClick = Bind(this, &MapDisplay::MapImageClick);
}

// A map opens whole in its box; the user zooms from there. Other pages see it only while it
// belongs to the frames they see.
void MapDisplay::Show(std::shared_ptr<const MapRun> run) {
  m_shown = std::move(run);
  const MapRun& shown = *m_shown;
  m_scale = FittedScale(shown.map.width, shown.map.height);
  m_panel.MapStateLabel->SetCaption(tr("Карта %1 построена: r %2, d %3..%4")
                                        .arg(shown.number)
                                        .arg(shown.params.radius)
                                        .arg(shown.params.minDisparity)
                                        .arg(shown.params.maxDisparity));
  ShowMap();
  ShowScores();
  m_study.setShownMap(std::shared_ptr<const engine::DisparityResult>(m_shown, &shown.map), shown.frames);
}

void MapDisplay::RetireStale() {
  if (m_shown) m_panel.MapStateLabel->SetCaption(tr("Карта устарела: кадры или параметры изменились"));
}

engine::HolesMode HolesModeOf(const TComboBox& box) {
  const auto modes = engine::names::holesModes();
  return modes[static_cast<size_t>(std::clamp(box.ItemIndex(), 0, static_cast<int>(modes.size()) - 1))].value;
}

engine::HolesMode MapDisplay::HolesMode() const { return HolesModeOf(*m_panel.HolesBox); }

// The truth and the error can be drawn only against a truth of the map's own size, the depth
// only with a calibration that has a camera (one that gives a range alone has none).
void MapDisplay::ShowMap() {
  const engine::DisparityResult* map = m_shown ? &m_shown->map : nullptr;
  const engine::MatchParams* params = m_shown ? &m_shown->params : nullptr;
  const auto& truth = m_study.truth();
  const bool truthFits = map && truth && truth->width == map->width && truth->height == map->height;
  const int kind = m_panel.MapKindBox->ItemIndex();
  QImage picture;
  std::optional<engine::DepthRange> depth;
  const engine::MapRegions* figures = m_shown ? m_regions.Of(*m_shown) : nullptr;
  if (figures && kind == kCauses) {
    picture = io::causeImage(figures->causes, m_shown->left);
  } else if (map && kind == kEstimate) {
    picture = m_shown->picture;
  } else if (truthFits && kind == kTruth) {
    picture = io::disparityColourImage(truth->disparity, truth->width, truth->height, params->minDisparity,
                                       params->maxDisparity);
  } else if (truthFits && kind == kError) {
    picture = io::errorImage(map->disparity, *truth);
  } else if (map && kind == kDepth && m_study.calibration() && m_study.calibration()->camera) {
    const std::vector<float> depths =
        engine::depthMap(map->disparity, map->width, map->height, *m_study.calibration()->camera);
    depth = engine::depthRangeOf(depths);
    if (depth) picture = io::disparityColourImage(depths, map->width, map->height, depth->nearest, depth->farthest);
  }
  m_panel.MapImage->SetPicture(picture);
  ApplyScale();
  FitViewControls();
  TColourBar* legend = m_panel.Legend;
  const bool shown = map && (kind == kEstimate || kind == kTruth || depth);
  // The other views' legends: the causes' table and the plot's own.
  legend->SetVisible(shown);
  if (!shown) return;
  legend->SetNone(kNoEstimate, tr("нет"));
  if (depth) {
    legend->SetRamp(LegendRamp(depth->nearest, depth->farthest), depth->nearest, depth->farthest);
    legend->SetUnit(tr("Z, %1").arg(QString::fromStdString(m_study.calibration()->unit)));
  } else {
    legend->SetRamp(LegendRamp(params->minDisparity, params->maxDisparity), params->minDisparity,
                    params->maxDisparity);
    legend->SetUnit(tr("d, пикс."));
  }
}

void MapDisplay::ShowFigures() {
  if (m_panel.MapKindBox->ItemIndex() == kCauses) ShowMap();
}

void MapDisplay::FitViewControls() {
  const int kind = m_panel.MapKindBox->ItemIndex();
  const bool causes = kind == kCauses;
  const bool plot = kind == kSparsification;
  m_panel.MapBox->SetVisible(!plot);
  m_panel.SparsificationPlot->SetVisible(plot);
  m_panel.CauseLegend->SetVisible(causes);
  if (plot || causes) m_panel.Legend->SetVisible(false);
  const TControl* legend = causes ? static_cast<const TControl*>(m_panel.CauseLegend) : m_panel.Legend;
  m_panel.MapBox->SetWidth(legend->Left() - kLegendGap - m_panel.MapBox->Left());
}

void MapDisplay::ShowScores() {
  const auto& truth = m_study.truth();
  if (!m_shown || !truth || truth->width != m_shown->map.width || truth->height != m_shown->map.height) {
    m_panel.Metrics->SetCaption("");
    return;
  }
  const engine::HolesMode holes = HolesMode();
  const engine::Scores scores = engine::scoreMap(m_shown->map.disparity, *truth, holes);
  QStringList lines;
  for (const engine::names::Score& score : engine::names::scores()) {
    const char* unit = score.unit == engine::names::ScoreUnit::Percent ? " %" : " px";
    lines << QString::fromUtf8(score.caption) + ": " + Text(fixedText(scores.*score.value, 2)) + unit;
  }
  lines << "known: " + QString::number(scores.knownPixels) + " px" << QString::fromUtf8(engine::names::of(holes).cell);
  m_panel.Metrics->SetCaption(lines.join('\n'));
}

void MapDisplay::LoadTruth() {
  if (!m_panel.TruthDialog->Execute()) return;
  const TStereoPair& pair = m_study.pair();
  io::TruthOptions options;
  if (m_panel.TruthScaleBox->Value() != kTruthScaleAuto) options.scale = m_panel.TruthScaleBox->Value();
  options.expectedSize = io::TruthSize{pair.FrameWidth, pair.FrameHeight};
  const QString name = m_panel.TruthDialog->FileName();
  io::TruthLoad load = io::loadGroundTruthFile(QFile::encodeName(name).toStdString(), options);
  if (!load.loaded()) throw Exception(RussianTruthReason(load, name));
  m_study.setTruth(std::move(load.truth));
}

void MapDisplay::ApplyScale() {
  if (!m_shown) return;
  const PixelSize size = scaledImageSize(m_shown->map.width, m_shown->map.height, m_scale);
  m_panel.MapImage->SetWidth(size.width);
  m_panel.MapImage->SetHeight(size.height);
}

void MapDisplay::ZoomIn() { ZoomAt(zoomedInScale(m_scale), ViewCentre()); }

void MapDisplay::ZoomOut() { ZoomAt(zoomedOutScale(m_scale), ViewCentre()); }

void MapDisplay::Fit() {
  if (!m_shown) return;
  m_scale = FittedScale(m_shown->map.width, m_shown->map.height);
  ApplyScale();
}

float MapDisplay::FittedScale(int32_t width, int32_t height) const {
  const QSize box = m_panel.MapBox->contentsRect().size();
  return fitScale(width, height, box.width(), box.height());
}

QPoint MapDisplay::ViewCentre() const { return m_panel.MapBox->viewport()->rect().center(); }

// The map point at `anchor` (pixels in the box) stays there: the buttons anchor the box's
// centre, Ctrl and the wheel the point under the pointer.
void MapDisplay::ZoomAt(float scale, QPoint anchor) {
  TScrollBox* box = m_panel.MapBox;
  const int32_t horizontal = anchoredScroll(box->HorzScrollBar()->Position(), anchor.x(), m_scale, scale);
  const int32_t vertical = anchoredScroll(box->VertScrollBar()->Position(), anchor.y(), m_scale, scale);
  m_scale = scale;
  ApplyScale();
  box->HorzScrollBar()->SetPosition(horizontal);
  box->VertScrollBar()->SetPosition(vertical);
}

// Compares with the viewport kept at the start: while the box is being destroyed its events
// still pass here, and the box may no longer be asked for anything.
bool MapDisplay::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_mapViewport || event->type() != QEvent::Wheel || !m_shown) return false;
  const auto* wheel = static_cast<QWheelEvent*>(event);
  if (!(wheel->modifiers() & Qt::ControlModifier) || wheel->angleDelta().y() == 0) return false;
  const QPoint at = wheel->position().toPoint();
  const bool in = wheel->angleDelta().y() > 0;
  Dispatch([&] { ZoomAt(in ? zoomedInScale(m_scale) : zoomedOutScale(m_scale), at); });
  return true;
}

void MapDisplay::MapImageMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!m_shown) return;
  const engine::DisparityResult& map = m_shown->map;
  m_pointer = pointerToFrame(X, Y, m_scale, map.height);
  const FramePoint at = m_pointer;
  if (!Inside(at, map)) return;
  const size_t k = static_cast<size_t>(at.y - 1) * map.width + (at.x - 1);
  MapPixel pixel{at, map.disparity[k], m_shown->params.subpixel, std::nullopt, std::nullopt,
                 m_study.truth().has_value(), m_study.truthAt(at)};
  if (k < map.winnerCost.size()) pixel.cost = map.winnerCost[k];
  if (k < map.peakRatio.size()) pixel.peakRatio = map.peakRatio[k];
  QString readout = Text(mapReadoutText(pixel));
  if (m_panel.MapKindBox->ItemIndex() == kCauses) readout += CauseText(k);
  // Depth in the baseline's unit, one decimal, where the estimate gives one.
  if (const auto& calibration = m_study.calibration(); calibration && !calibration->camera) {
    readout += tr("  Z: в калибровке нет геометрии");
  } else if (calibration) {
    if (const std::optional<double> z = engine::depthOf(map.disparity[k], *calibration->camera)) {
      readout += "  Z " + Text(fixedText(*z, 1)) + " " + QString::fromStdString(calibration->unit);
    }
  }
  m_panel.MapReadout->SetCaption(readout);
}

// "  причина: окклюзия" over a bad pixel of the causes view, "  дыра, причина: окклюзия" where
// the bad pixel has no estimate; nothing over a good or unscored one.
QString MapDisplay::CauseText(size_t pixel) const {
  const engine::MapRegions* figures = m_regions.Of(*m_shown);
  if (figures == nullptr || pixel >= figures->causes.size() || !engine::isBad(figures->causes[pixel])) return {};
  const QString cause = QCoreApplication::translate(engine::names::kCaptionContext,
                                                    engine::names::of(figures->causes[pixel]).caption);
  const QString said = tr("причина: %1").arg(cause);
  if (std::isfinite(m_shown->map.disparity[pixel])) return "  " + said;
  return "  " + QCoreApplication::translate(engine::names::kCaptionContext, engine::names::holeCaption()) + ", " + said;
}

// Both frames are aimed as clicks on their images would aim them: the left at the pixel, the
// right at the pixel the map's own rule matched it with (its integer winner, of whatever cost
// and aggregation the map was built with, which a refused estimate also has: clicking a hole
// shows why it was refused).
void MapDisplay::MapImageClick(TObject*) {
  if (!m_shown) return;
  const engine::DisparityResult& map = m_shown->map;
  const FramePoint at = m_pointer;
  if (!Inside(at, map)) return;
  // The map's winners are those of the frames it was built from; the frames shown now would
  // match the pixel otherwise, and the aim would not be the map's.
  if (m_shown->frames != m_study.framesGeneration()) {
    m_panel.MapStateLabel->SetCaption(
        tr("Кадры сменились после построения: постройте карту заново, чтобы прицелиться по ней"));
    return;
  }
  const int32_t winner = map.winner[static_cast<size_t>(at.y - 1) * map.width + (at.x - 1)];
  m_study.setAim(Side::Left, at);
  m_study.setAim(Side::Right, {at.x - winner, at.y});
}

}  // namespace stereoprobe::app
