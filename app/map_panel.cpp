#include "app/map_panel.h"

#include <QFile>
#include <cmath>
#include <limits>
#include <QWheelEvent>

#include "app/disparity_growth.h"
#include "core/map_view.h"
#include "core/study_text.h"
#include "core/zoom.h"
#include "engine/cost_curve.h"
#include "engine/depth.h"
#include "engine/frame_colours.h"
#include "io/ply_file.h"
#include "engine/pair_view.h"
#include "io/ground_truth.h"
#include "io/map_files.h"
#include "toolkit/copy_source.h"
#include "toolkit/picture_menu.h"

namespace stereoprobe::app {

namespace {

using Panel = MapPanel;
using growth::kFixed;
using growth::kMap;
using growth::kMapLegend;
using growth::kMapTools;
using growth::kUnderMap;
using growth::kUnderMapLeft;

#define CONTROL(name) #name, &Panel::name
constexpr TScrollBox* Panel::*kInMapBox = &Panel::MapBox;

// clang-format off
const PanelRow<Panel> kRows[] = {
// name/member             parent    Left Top Width Height text                              accessible name        growth
{CONTROL(SaveCloudButton), kOnSheet,  876,  29,  128, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Облако точек…"), "save point cloud", kFixed},
{CONTROL(BuildButton),     kOnSheet,  652,   3,  112, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Построить карту"),                  "build the map",       kFixed},
{CONTROL(CancelButton),    kOnSheet,  768,   3,   80, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Отменить"),                         "cancel the map",      kFixed},
{CONTROL(BuildProgress),   kOnSheet,  854,   5,  150, 21, "",                                 "map progress",        kFixed},
{CONTROL(MapKindBox),      kOnSheet,  504,  58,  124, 22, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Оценка\nИстинная карта\nОшибка\nГлубина"),   "map kind",            kMapTools},
{CONTROL(TruthButton),     kOnSheet,  634,  57,  128, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Истинная карта…"),                  "load ground truth",   kMapTools},
{CONTROL(TruthScaleLabel), kOnSheet,  768,  63,   52, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "масштаб"),                          "",                    kMapTools},
{CONTROL(TruthScaleBox),   kOnSheet,  820,  58,   64, 22, "0",                                "ground truth scale",  kMapTools},
{CONTROL(SaveButton),      kOnSheet,  890,  57,  114, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Сохранить карту…"),                 "save the map",        kMapTools},
{CONTROL(ZoomInButton),    kOnSheet,  504,  84,   26, 22, "+",                                "zoom in, map",        kMapTools},
{CONTROL(ZoomOutButton),   kOnSheet,  532,  84,   26, 22, "−",                                "zoom out, map",       kMapTools},
{CONTROL(FitButton),       kOnSheet,  560,  84,   56, 22, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "вписать"),                          "fit the map",         kMapTools},
{CONTROL(HolesBox),        kOnSheet,  620,  84,  128, 22, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Дыры: плохие\nДыры: не считать\nДыры: заполнить"), "holes", kMapTools},
{CONTROL(MapStateLabel),   kOnSheet,  754,  88,  250, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Карта не построена"),               "",                    kMapTools},
{CONTROL(MapBox),          kOnSheet,  504, 110,  440, 242, "",                                "map view",            kMap},
{CONTROL(MapImage),        kInMapBox,   0,   0,  436, 296, "",                                "disparity map",       kFixed},
{CONTROL(Legend),          kOnSheet,  948, 110,   56, 242, "",                                "colour legend",       kMapLegend},
{CONTROL(MapReadout),      kOnSheet,  504, 356,  500, 15, "",                                 "map readout",         kUnderMap},
{CONTROL(Metrics),         kOnSheet,  504, 374,  170, 152, "",                                "metrics",             kUnderMapLeft},
{CONTROL(RunsGrid),        kOnSheet,  680, 374,  324, 152, "",                                "runs",                kUnderMap},
};
// clang-format on
#undef CONTROL

constexpr int kTruthScaleAuto = 0;     // the ground-truth scale box: 0 lets the file's form decide
constexpr int kMaxTruthScale = 65535;  // a 16-bit PNG stores at most this much per pixel

enum MapKind { kEstimate = 0, kTruth = 1, kError = 2, kDepth = 3 };  // the items of MapKindBox
constexpr engine::HolesMode kHoles[] = {engine::HolesMode::Bad, engine::HolesMode::Exclude,
                                        engine::HolesMode::Fill};  // the items of HolesBox
const char* const kHolesText[] = {"holes: counted as bad", "holes: not counted",
                                  "holes: filled along the row"};
enum SaveKind { kPfm = 0, kKitti = 1, kColour = 2 };  // the filters of the save dialog
constexpr QRgb kNoEstimate = 0xFF000000;  // black, as the colour picture draws it
constexpr int32_t kLegendSteps = 256;     // colours in the legend's ramp
constexpr size_t kKeptRuns = 8;           // maps kept for the runs table; the oldest goes
constexpr int kLiveDelayMilliseconds = 200;  // live mode builds once the changes pause this long

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The colour picture's own colours for dmin..dmax, lowest first: drawn by the same function as
// the map, so the legend cannot disagree with it.
std::vector<QRgb> LegendRamp(int32_t minDisparity, int32_t maxDisparity) {
  std::vector<float> values(kLegendSteps);
  for (int32_t k = 0; k < kLegendSteps; ++k) {
    values[k] = static_cast<float>(minDisparity + (maxDisparity - minDisparity) * double(k) / (kLegendSteps - 1));
  }
  const QImage ramp = io::disparityColourImage(values, kLegendSteps, 1, minDisparity, maxDisparity);
  std::vector<QRgb> colours(kLegendSteps);
  for (int32_t k = 0; k < kLegendSteps; ++k) colours[k] = ramp.pixel(k, 0);
  return colours;
}

}  // namespace

MapPanel::MapPanel(QWidget* sheet, StudyState& study, const MatchOptionsPanel& options, QObject* owner)
    : QObject(owner),
      m_study(study),
      m_options(options),
      m_job([this](double done) { BuildProgress->SetPosition(static_cast<int>(done * BuildProgress->Max())); },
            [this](MapJob::Built built) { Dispatch([&] { Built(std::move(built)); }); }) {
  buildPanel<Panel>(*this, sheet, kRows);
  TruthScaleBox->SetLimits(kTruthScaleAuto, kMaxTruthScale);
  TruthScaleBox->setSpecialValueText(tr("авто"));
  TruthDialog = new TOpenDialog(this);
  TruthDialog->setObjectName("TruthDialog");
  TruthDialog->SetFilters({tr("Истинные карты (*.pfm *.png)"), tr("Все файлы (*)")});
  SaveDialog = new TSaveDialog(this);
  SaveDialog->setObjectName("SaveDialog");
  SaveDialog->SetFilters({"PFM (*.pfm)", tr("16-битный PNG, как в KITTI (*.png)"), tr("Цветная картинка (*.png)")});

  BuildButton->OnClick = Bind(this, &Panel::BuildButtonClick);
  CancelButton->OnClick = Bind(this, &Panel::CancelButtonClick);
  TruthButton->OnClick = Bind(this, &Panel::TruthButtonClick);
  SaveButton->OnClick = Bind(this, &Panel::SaveButtonClick);
  SaveCloudButton->OnClick = Bind(this, &Panel::SaveCloudButtonClick);
  CloudDialog = new TSaveDialog(this);
  CloudDialog->setObjectName("CloudDialog");
  CloudDialog->SetFilters({"PLY (*.ply)"});
  connect(&study, &StudyState::calibrationChanged, this, [this] { Dispatch([this] { ShowMap(); }); });
  ZoomInButton->OnClick = Bind(this, &Panel::ZoomInButtonClick);
  ZoomOutButton->OnClick = Bind(this, &Panel::ZoomOutButtonClick);
  FitButton->OnClick = Bind(this, &Panel::FitButtonClick);
  m_mapViewport = MapBox->viewport();
  m_mapViewport->installEventFilter(this);
  MapKindBox->OnChange = Bind(this, &Panel::MapKindBoxChange);
  HolesBox->OnChange = Bind(this, &Panel::HolesBoxChange);
  MapImage->OnMouseMove = Bind(this, &Panel::MapImageMouseMove);
  MapImage->OnClick = Bind(this, &Panel::MapImageClick);
  MakeCopyable(Metrics, [this] { return Metrics->Caption(); });
  RunsGrid->SetHeaders({"№", tr("стоимость"), "c", tr("агрегация"), "P1/P2", "r", "d", tr("проверки"), tr("мс"),
                        "bad 2.0", "density", "avgerr"});
  RunsGrid->OnClick = Bind(this, &Panel::RunsGridClick);
  m_liveTimer.setSingleShot(true);
  m_liveTimer.setInterval(kLiveDelayMilliseconds);
  connect(&m_liveTimer, &QTimer::timeout, this, [this] { Dispatch([this] { StartBuild(true); }); });
  // The map at one pixel per frame pixel, whatever its zoom on the screen.
  AttachPictureMenu(MapImage, {[this] { return MapImage->Picture().size(); },
                               [this](QPainter& canvas) { canvas.drawImage(0, 0, MapImage->Picture()); }, {}});

  const auto inputsChanged = [this] { Dispatch([this] { InputsChanged(); }); };
  connect(&study, &StudyState::radiusChanged, this, inputsChanged);
  connect(&study, &StudyState::framesChanged, this, [this] {
    ++m_framesGeneration;
    Dispatch([this] { InputsChanged(); });
  });
  connect(&options, &MatchOptionsPanel::changed, this, inputsChanged);
  connect(&study, &StudyState::truthChanged, this, [this] {
    Dispatch([this] {
      ShowMap();
      ShowScores();
      ScoreRuns();
    });
  });
  CancelButton->setEnabled(false);
  ShowMap();
}

void MapPanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kRows, grownWidth, grownHeight);
}

// A running build would give a map of the old inputs, so it stops; a shown map stays for
// comparison, marked out of date.
// In live mode the map is built again once the changes pause.
void MapPanel::InputsChanged() {
  if (m_job.cancel()) {
    BuildProgress->SetPosition(0);
    CancelButton->setEnabled(false);
    ShowState(tr("Построение отменено: кадры или параметры изменились"));
  } else if (m_map) {
    ShowState(tr("Карта устарела: кадры или параметры изменились"));
  }
  if (m_options.LiveCheck->Checked()) {
    m_liveTimer.start();
  } else {
    m_liveTimer.stop();
  }
}

void MapPanel::BuildButtonClick(TObject*) { StartBuild(false); }

// Why the map cannot be built now; empty when it can.
QString MapPanel::BuildProblem(const engine::MatchParams& params) const {
  if (const auto problem = engine::paramsProblem(params)) return Text(*problem);
  // The pair holds one shared size: over frames of two sizes the map would read the smaller
  // frame beyond its own edge.
  if (m_study.sizesDiffer()) {
    const StudyState::LoadedSize left = m_study.loadedSize(Side::Left);
    const StudyState::LoadedSize right = m_study.loadedSize(Side::Right);
    return tr("Карта строится только по кадрам одного размера: левый %1 x %2, правый %3 x %4")
        .arg(left.width).arg(left.height).arg(right.width).arg(right.height);
  }
  return {};
}

// A refusal is an error box when the user asked for the build, a line in the state when live
// mode did (it would otherwise open a box at every change).
void MapPanel::StartBuild(bool quiet) {
  const engine::MatchParams params = m_options.Params();
  if (const QString problem = BuildProblem(params); !problem.isEmpty()) {
    if (quiet) {
      ShowState(problem);
      return;
    }
    throw Exception(problem);
  }
  const TStereoPair& pair = m_study.pair();
  engine::Extras extras;
  extras.winnerCosts = true;
  extras.peakRatios = true;
  // The colour picture of 1282 x 1110 takes tens of milliseconds: drawn on the worker, it
  // cannot hold up the window when the map arrives.
  const auto painter = [params](const engine::DisparityResult& map) {
    return io::disparityColourImage(map.disparity, map.width, map.height, params.minDisparity,
                                    params.maxDisparity);
  };
  m_job.start(engine::StereoSnapshot::take(engine::sampleViewOf(pair, Side::Left),
                                           engine::sampleViewOf(pair, Side::Right)),
              params, extras, painter);
  m_buildingParams = params;
  m_buildingGeneration = m_framesGeneration;
  m_buildClock.start();
  CancelButton->setEnabled(true);
  ShowState(tr("Карта строится…"));
}

void MapPanel::CancelButtonClick(TObject*) {
  if (!m_job.cancel()) return;
  BuildProgress->SetPosition(0);
  CancelButton->setEnabled(false);
  ShowState(tr("Построение отменено"));
}

void MapPanel::Built(MapJob::Built built) {
  CancelButton->setEnabled(false);
  if (!built.failure.isEmpty()) {
    BuildProgress->SetPosition(0);
    ShowState(tr("Карта не построена: %1").arg(built.failure));
    throw Exception(tr("Карта не построена: %1").arg(built.failure));
  }
  engine::Outcome& outcome = built.outcome;
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) {
    BuildProgress->SetPosition(0);
    ShowState(tr("Карта не построена: %1").arg(Text(error->reason)));
    return;
  }
  auto run = std::make_shared<Run>(Run{++m_runNumber, m_buildingParams, m_buildingGeneration,
                                         m_buildClock.elapsed(),
                                         std::move(std::get<engine::DisparityResult>(outcome)),
                                         std::move(built.picture)});
  BuildProgress->SetPosition(BuildProgress->Max());
  AddRun(run);
  ShowRun(run);
}

// The last runs stay for comparison; the oldest goes first.
void MapPanel::AddRun(std::shared_ptr<const Run> run) {
  if (m_runs.size() == kKeptRuns) {
    m_runs.erase(m_runs.begin());
    RunsGrid->RemoveFirstRow();
  }
  m_runs.push_back(std::move(run));
  RunsGrid->AddRow(RunCells(*m_runs.back()));
}

// A map opens whole in its box; the user zooms from there.
void MapPanel::ShowRun(const std::shared_ptr<const Run>& shown) {
  const Run& run = *shown;
  m_scale = FittedScale(run.map.width, run.map.height);
  m_map = run.map;
  m_picture = run.picture;
  m_mapParams = run.params;
  m_mapGeneration = run.framesGeneration;
  ShowState(tr("Карта %1 построена: r %2, d %3..%4")
                .arg(run.number).arg(run.params.radius).arg(run.params.minDisparity).arg(run.params.maxDisparity));
  ShowMap();
  ShowScores();
  // Other pages see the map only while it belongs to the frames they see.
  m_study.setShownMap(run.framesGeneration == m_framesGeneration
                          ? std::shared_ptr<const engine::DisparityResult>(shown, &run.map)
                          : nullptr);
}

void MapPanel::RunsGridClick(TObject*) {
  const int row = RunsGrid->Row();
  if (row < 0 || row >= static_cast<int>(m_runs.size())) return;
  ShowRun(m_runs[static_cast<size_t>(row)]);
}

QStringList MapPanel::RunCells(const Run& run) const {
  const engine::MatchParams& p = run.params;
  const bool census = p.cost == engine::CostKind::Census;
  const bool semiGlobal = p.aggregation != engine::Aggregation::Box;
  const engine::Penalties penalties = engine::penaltiesOf(p);
  QStringList checks;
  if (p.uniquenessPercent) checks << QString("U%1").arg(*p.uniquenessPercent);
  if (p.leftRightTolerance) checks << QString("LR%1").arg(*p.leftRightTolerance);
  if (p.subpixel) checks << "sub";
  QStringList cells{QString::number(run.number), census ? "census" : "SAD", census ? QString::number(p.censusRadius) : "",
                    semiGlobal ? QString("SGM%1").arg(engine::pathCount(p.aggregation)) : tr("окно"),
                    semiGlobal ? QString("%1/%2").arg(penalties.p1).arg(penalties.p2) : "", QString::number(p.radius),
                    QString("%1..%2").arg(p.minDisparity).arg(p.maxDisparity), checks.join(' '),
                    QString::number(run.milliseconds)};
  const auto& truth = m_study.truth();
  if (truth && truth->width == run.map.width && truth->height == run.map.height) {
    const engine::Scores scores = engine::scoreMap(run.map.disparity, *truth, HolesMode());
    cells << Text(fixedText(scores.bad2, 2)) << Text(fixedText(scores.density, 2)) << Text(fixedText(scores.avgerr, 2));
  }
  return cells;
}

// A truth loaded later scores the runs of its size too.
void MapPanel::ScoreRuns() {
  for (size_t row = 0; row < m_runs.size(); ++row) {
    const QStringList cells = RunCells(*m_runs[row]);
    for (int column = 0; column < RunsGrid->columnCount(); ++column) {
      RunsGrid->setItem(static_cast<int>(row), column, new QTableWidgetItem(cells.value(column)));
    }
  }
}

engine::HolesMode MapPanel::HolesMode() const { return kHoles[std::clamp(HolesBox->ItemIndex(), 0, 2)]; }

void MapPanel::ShowState(const QString& state) { MapStateLabel->SetCaption(state); }

void MapPanel::MapKindBoxChange(TObject*) { ShowMap(); }

void MapPanel::HolesBoxChange(TObject*) {
  ShowScores();
  ScoreRuns();
}

// The truth and the error can be drawn only against a truth of the map's own size, the depth
// only with a calibration that has a camera (one that gives a range alone has none).
void MapPanel::ShowMap() {
  const auto& truth = m_study.truth();
  const bool truthFits = m_map && truth && truth->width == m_map->width && truth->height == m_map->height;
  const int kind = MapKindBox->ItemIndex();
  QImage picture;
  std::optional<engine::DepthRange> depth;
  if (m_map && kind == kEstimate) {
    picture = m_picture;
  } else if (truthFits && kind == kTruth) {
    picture = io::disparityColourImage(truth->disparity, truth->width, truth->height,
                                       m_mapParams.minDisparity, m_mapParams.maxDisparity);
  } else if (truthFits && kind == kError) {
    picture = io::errorImage(m_map->disparity, *truth);
  } else if (m_map && kind == kDepth && m_study.calibration() && m_study.calibration()->camera) {
    const std::vector<float> depths = engine::depthMap(m_map->disparity, m_map->width, m_map->height,
                                                       *m_study.calibration()->camera);
    depth = engine::depthRangeOf(depths);
    if (depth) picture = io::disparityColourImage(depths, m_map->width, m_map->height, depth->nearest, depth->farthest);
  }
  MapImage->SetPicture(picture);
  ApplyScale();
  const bool legend = m_map && (kind == kEstimate || kind == kTruth || depth);
  Legend->SetVisible(legend);
  if (!legend) return;
  Legend->SetNone(kNoEstimate, tr("нет"));
  if (depth) {
    Legend->SetRamp(LegendRamp(depth->nearest, depth->farthest), depth->nearest, depth->farthest);
    Legend->SetUnit(tr("Z, %1").arg(QString::fromStdString(m_study.calibration()->unit)));
  } else {
    Legend->SetRamp(LegendRamp(m_mapParams.minDisparity, m_mapParams.maxDisparity),
                    m_mapParams.minDisparity, m_mapParams.maxDisparity);
    Legend->SetUnit(tr("d, пикс."));
  }
}

// One point per pixel with a depth, coloured from the left frame the map was built from.
void MapPanel::SaveCloudButtonClick(TObject*) {
  if (!m_map) throw Exception(tr("Карта ещё не построена"));
  if (!m_study.calibration()) {
    throw Exception(tr("Нет калибровки: откройте сцену или положите calib.txt рядом с левым кадром"));
  }
  if (!m_study.calibration()->camera) {
    throw Exception(tr("В калибровке нет геометрии (cam0, doffs, baseline), только диапазон: точек в пространстве не получить"));
  }
  if (m_mapGeneration != m_framesGeneration) {
    throw Exception(tr("Кадры сменились после построения: постройте карту заново"));
  }
  if (!CloudDialog->Execute()) return;
  const std::vector<uint8_t> colours = engine::rgbOf(engine::sampleViewOf(m_study.pair(), Side::Left));
  const std::vector<engine::CloudPoint> points =
      engine::pointCloud(m_map->disparity, m_map->width, m_map->height, *m_study.calibration()->camera, colours);
  const io::WriteVerdict verdict = io::writePly(QFile::encodeName(CloudDialog->FileName()).toStdString(), points,
                                                io::PlyForm::BinaryLittleEndian);
  if (!verdict.written()) throw Exception(Text(verdict.reason));
}

void MapPanel::ApplyScale() {
  if (!m_map) return;
  const PixelSize size = scaledImageSize(m_map->width, m_map->height, m_scale);
  MapImage->SetWidth(size.width);
  MapImage->SetHeight(size.height);
}

void MapPanel::ZoomInButtonClick(TObject*) { ZoomAt(zoomedInScale(m_scale), ViewCentre()); }

void MapPanel::ZoomOutButtonClick(TObject*) { ZoomAt(zoomedOutScale(m_scale), ViewCentre()); }

void MapPanel::FitButtonClick(TObject*) {
  if (!m_map) return;
  m_scale = FittedScale(m_map->width, m_map->height);
  ApplyScale();
}

float MapPanel::FittedScale(int32_t width, int32_t height) const {
  const QSize box = MapBox->contentsRect().size();
  return fitScale(width, height, box.width(), box.height());
}

QPoint MapPanel::ViewCentre() const { return MapBox->viewport()->rect().center(); }

// The map point at `anchor` (pixels in the box) stays there: the buttons anchor the box's
// centre, Ctrl and the wheel the point under the pointer.
void MapPanel::ZoomAt(float scale, QPoint anchor) {
  const int32_t horizontal = anchoredScroll(MapBox->HorzScrollBar()->Position(), anchor.x(), m_scale, scale);
  const int32_t vertical = anchoredScroll(MapBox->VertScrollBar()->Position(), anchor.y(), m_scale, scale);
  m_scale = scale;
  ApplyScale();
  MapBox->HorzScrollBar()->SetPosition(horizontal);
  MapBox->VertScrollBar()->SetPosition(vertical);
}

// Compares with the viewport kept at the start: while the box is being destroyed its events
// still pass here, and the box may no longer be asked for anything.
bool MapPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched != m_mapViewport || event->type() != QEvent::Wheel || !m_map) return false;
  const auto* wheel = static_cast<QWheelEvent*>(event);
  if (!(wheel->modifiers() & Qt::ControlModifier) || wheel->angleDelta().y() == 0) return false;
  const QPoint at = wheel->position().toPoint();
  const bool in = wheel->angleDelta().y() > 0;
  Dispatch([&] { ZoomAt(in ? zoomedInScale(m_scale) : zoomedOutScale(m_scale), at); });
  return true;
}

void MapPanel::MapImageMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!m_map) return;
  m_pointer = pointerToFrame(X, Y, m_scale, m_map->height);
  const FramePoint at = m_pointer;
  if (at.x < 1 || at.y < 1 || at.x > m_map->width || at.y > m_map->height) return;
  const size_t k = static_cast<size_t>(at.y - 1) * m_map->width + (at.x - 1);
  MapPixel pixel{at, m_map->disparity[k], m_mapParams.subpixel, std::nullopt, std::nullopt,
                 m_study.truth().has_value(), m_study.truthAt(at)};
  if (k < m_map->winnerCost.size()) pixel.cost = m_map->winnerCost[k];
  if (k < m_map->peakRatio.size()) pixel.peakRatio = m_map->peakRatio[k];
  QString readout = Text(mapReadoutText(pixel));
  // Depth in the baseline's unit, one decimal, where the estimate gives one.
  if (const auto& calibration = m_study.calibration(); calibration && !calibration->camera) {
    readout += tr("  Z: в калибровке нет геометрии");
  } else if (calibration) {
    if (const std::optional<double> z = engine::depthOf(m_map->disparity[k], *calibration->camera)) {
      readout += "  Z " + Text(fixedText(*z, 1)) + " " + QString::fromStdString(calibration->unit);
    }
  }
  MapReadout->SetCaption(readout);
}

// Both frames are aimed as clicks on their images would aim them: the left at the pixel, the
// right at the pixel the map's rule matches it with (its integer winner, which a refused
// estimate also has: clicking a hole shows why it was refused).
void MapPanel::MapImageClick(TObject*) {
  if (!m_map) return;
  const FramePoint at = m_pointer;
  if (at.x < 1 || at.y < 1 || at.x > m_map->width || at.y > m_map->height) return;
  // The map's winners are those of the frames it was built from; the frames shown now would
  // match the pixel otherwise, and the aim would not be the map's.
  if (m_mapGeneration != m_framesGeneration) {
    ShowState(tr("Кадры сменились после построения: постройте карту заново, чтобы прицелиться по ней"));
    return;
  }
  const TStereoPair& pair = m_study.pair();
  const std::vector<int32_t> curve =
      engine::costCurve(engine::sampleViewOf(pair, Side::Left), engine::sampleViewOf(pair, Side::Right),
                        at.x, at.y, m_mapParams.radius, m_mapParams.minDisparity, m_mapParams.maxDisparity);
  const engine::CurveWinner winner = engine::winnerOf(curve, m_mapParams.minDisparity);
  m_study.setAim(Side::Left, at);
  m_study.setAim(Side::Right, {at.x - winner.disparity, at.y});
}

void MapPanel::TruthButtonClick(TObject*) {
  if (!TruthDialog->Execute()) return;
  const TStereoPair& pair = m_study.pair();
  io::TruthOptions options;
  if (TruthScaleBox->Value() != kTruthScaleAuto) options.scale = TruthScaleBox->Value();
  options.expectedSize = io::TruthSize{pair.FrameWidth, pair.FrameHeight};
  io::TruthLoad load =
      io::loadGroundTruthFile(QFile::encodeName(TruthDialog->FileName()).toStdString(), options);
  if (!load.loaded()) throw Exception(Text(load.reason));
  m_study.setTruth(std::move(load.truth));
}

void MapPanel::ShowScores() {
  const auto& truth = m_study.truth();
  if (!m_map || !truth || truth->width != m_map->width || truth->height != m_map->height) {
    Metrics->SetCaption("");
    return;
  }
  const int holes = std::clamp(HolesBox->ItemIndex(), 0, 2);
  const engine::Scores scores = engine::scoreMap(m_map->disparity, *truth, HolesMode());
  const auto percent = [](double value) { return Text(fixedText(value, 2)) + " %"; };
  const auto pixels = [](double value) { return Text(fixedText(value, 2)) + " px"; };
  const QStringList lines{
      "bad 0.5: " + percent(scores.bad05), "bad 1.0: " + percent(scores.bad1),
      "bad 2.0: " + percent(scores.bad2),  "bad 4.0: " + percent(scores.bad4),
      "avgerr: " + pixels(scores.avgerr),  "rms: " + pixels(scores.rms),
      "density: " + percent(scores.density), "d1: " + percent(scores.d1),
      "known: " + QString::number(scores.knownPixels) + " px", kHolesText[holes],
  };
  Metrics->SetCaption(lines.join('\n'));
}

void MapPanel::SaveButtonClick(TObject*) {
  if (!m_map) throw Exception(tr("Карта ещё не построена"));
  if (!SaveDialog->Execute()) return;
  const std::string path = QFile::encodeName(SaveDialog->FileName()).toStdString();
  io::WriteVerdict verdict;
  switch (SaveDialog->FilterIndex()) {
    case kPfm: verdict = io::writePfm(path, m_map->disparity, m_map->width, m_map->height); break;
    case kKitti:
      if (m_mapParams.minDisparity < 0) {
        throw Exception(tr("16-битный PNG не хранит отрицательных диспаратностей"));
      }
      // round(d * 256) in 16 bits: the form ends at 65535 / 256 = 255.996 pixels.
      if (m_mapParams.maxDisparity > io::kKittiMaxDisparity) {
        throw Exception(tr("16-битный PNG, как в KITTI, хранит диспаратности до 255.99, а диапазон карты доходит до %1")
                            .arg(m_mapParams.maxDisparity));
      }
      verdict = io::writePng(path, io::kittiImage(m_map->disparity, m_map->width, m_map->height));
      break;
    case kColour:
    default: verdict = io::writePng(path, m_picture);
  }
  if (!verdict.written()) throw Exception(Text(verdict.reason));
}

}  // namespace stereoprobe::app
