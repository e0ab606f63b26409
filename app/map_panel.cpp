#include "app/map_panel.h"

#include <QFile>

#include "app/disparity_growth.h"
#include "core/study_text.h"
#include "core/zoom.h"
#include "engine/cost_curve.h"
#include "engine/pair_view.h"
#include "io/ground_truth.h"
#include "io/map_files.h"

namespace stereoprobe::app {

namespace {

using Panel = MapPanel;
using growth::kFixed;
using growth::kMap;
using growth::kMapLegend;
using growth::kMapTools;
using growth::kUnderMap;

#define CONTROL(name) #name, &Panel::name
constexpr TScrollBox* Panel::*kInMapBox = &Panel::MapBox;

// clang-format off
const PanelRow<Panel> kRows[] = {
// name/member             parent    Left Top Width Height text                              accessible name        growth
{CONTROL(BuildButton),     kOnSheet,  652,   3,  112, 25, "Построить карту",                  "build the map",       kFixed},
{CONTROL(CancelButton),    kOnSheet,  768,   3,   80, 25, "Отменить",                         "cancel the map",      kFixed},
{CONTROL(BuildProgress),   kOnSheet,  854,   5,  150, 21, "",                                 "map progress",        kFixed},
{CONTROL(MapKindBox),      kOnSheet,  504,  32,  124, 22, "Оценка\nИстинная карта\nОшибка",   "map kind",            kMapTools},
{CONTROL(TruthButton),     kOnSheet,  634,  31,  128, 25, "Истинная карта…",                  "load ground truth",   kMapTools},
{CONTROL(TruthScaleLabel), kOnSheet,  768,  37,   52, 13, "масштаб",                          "",                    kMapTools},
{CONTROL(TruthScaleBox),   kOnSheet,  820,  32,   64, 22, "0",                                "ground truth scale",  kMapTools},
{CONTROL(SaveButton),      kOnSheet,  890,  31,  114, 25, "Сохранить карту…",                 "save the map",        kMapTools},
{CONTROL(ZoomInButton),    kOnSheet,  504,  58,   26, 22, "+",                                "zoom in, map",        kMapTools},
{CONTROL(ZoomOutButton),   kOnSheet,  532,  58,   26, 22, "−",                                "zoom out, map",       kMapTools},
{CONTROL(HolesBox),        kOnSheet,  564,  58,  150, 22, "Дыры: плохие\nДыры: не считать\nДыры: заполнить", "holes", kMapTools},
{CONTROL(MapStateLabel),   kOnSheet,  720,  62,  284, 13, "Карта не построена",               "",                    kMapTools},
{CONTROL(MapBox),          kOnSheet,  504,  84,  440, 268, "",                                "map view",            kMap},
{CONTROL(MapImage),        kInMapBox,   0,   0,  436, 296, "",                                "disparity map",       kFixed},
{CONTROL(Legend),          kOnSheet,  948,  84,   56, 268, "",                                "colour legend",       kMapLegend},
{CONTROL(MapReadout),      kOnSheet,  504, 356,  500, 15, "",                                 "map readout",         kUnderMap},
{CONTROL(Metrics),         kOnSheet,  504, 374,  500, 152, "",                                "metrics",             kUnderMap},
};
// clang-format on
#undef CONTROL

constexpr int kTruthScaleAuto = 0;     // the ground-truth scale box: 0 lets the file's form decide
constexpr int kMaxTruthScale = 65535;  // a 16-bit PNG stores at most this much per pixel

enum MapKind { kEstimate = 0, kTruth = 1, kError = 2 };  // the items of MapKindBox
constexpr engine::HolesMode kHoles[] = {engine::HolesMode::Bad, engine::HolesMode::Exclude,
                                        engine::HolesMode::Fill};  // the items of HolesBox
const char* const kHolesText[] = {"holes: counted as bad", "holes: not counted",
                                  "holes: filled along the row"};
enum SaveKind { kPfm = 0, kKitti = 1, kColour = 2 };  // the filters of the save dialog
constexpr QRgb kNoEstimate = 0xFF000000;  // black, as the colour picture draws it
constexpr int32_t kLegendSteps = 256;     // colours in the legend's ramp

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
            [this](MapJob::Built built) { Built(std::move(built)); }) {
  buildPanel<Panel>(*this, sheet, kRows);
  TruthScaleBox->SetLimits(kTruthScaleAuto, kMaxTruthScale);
  TruthScaleBox->setSpecialValueText("авто");
  TruthDialog = new TOpenDialog(this);
  TruthDialog->setObjectName("TruthDialog");
  TruthDialog->SetFilters({"Истинные карты (*.pfm *.png)", "Все файлы (*)"});
  SaveDialog = new TSaveDialog(this);
  SaveDialog->setObjectName("SaveDialog");
  SaveDialog->SetFilters({"PFM (*.pfm)", "16-битный PNG, как в KITTI (*.png)", "Цветная картинка (*.png)"});

  BuildButton->OnClick = Bind(this, &Panel::BuildButtonClick);
  CancelButton->OnClick = Bind(this, &Panel::CancelButtonClick);
  TruthButton->OnClick = Bind(this, &Panel::TruthButtonClick);
  SaveButton->OnClick = Bind(this, &Panel::SaveButtonClick);
  ZoomInButton->OnClick = Bind(this, &Panel::ZoomInButtonClick);
  ZoomOutButton->OnClick = Bind(this, &Panel::ZoomOutButtonClick);
  MapKindBox->OnChange = Bind(this, &Panel::MapKindBoxChange);
  HolesBox->OnChange = Bind(this, &Panel::HolesBoxChange);
  MapImage->OnMouseMove = Bind(this, &Panel::MapImageMouseMove);
  MapImage->OnClick = Bind(this, &Panel::MapImageClick);

  const auto inputsChanged = [this] { Dispatch([this] { InputsChanged(); }); };
  connect(&study, &StudyState::radiusChanged, this, inputsChanged);
  connect(&study, &StudyState::framesChanged, this, inputsChanged);
  connect(&options, &MatchOptionsPanel::changed, this, inputsChanged);
  connect(&study, &StudyState::truthChanged, this, [this] {
    Dispatch([this] {
      ShowMap();
      ShowScores();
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
void MapPanel::InputsChanged() {
  if (m_job.cancel()) {
    BuildProgress->SetPosition(0);
    CancelButton->setEnabled(false);
    ShowState("Построение отменено: кадры или параметры изменились");
  } else if (m_map) {
    ShowState("Карта устарела: кадры или параметры изменились");
  }
}

void MapPanel::BuildButtonClick(TObject*) {
  const engine::MatchParams params = m_options.Params(m_study.radius());
  if (const auto problem = engine::paramsProblem(params)) throw Exception(Text(*problem));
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
  CancelButton->setEnabled(true);
  ShowState("Карта строится…");
}

void MapPanel::CancelButtonClick(TObject*) {
  if (!m_job.cancel()) return;
  BuildProgress->SetPosition(0);
  CancelButton->setEnabled(false);
  ShowState("Построение отменено");
}

void MapPanel::Built(MapJob::Built built) {
  CancelButton->setEnabled(false);
  engine::Outcome& outcome = built.outcome;
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) {
    BuildProgress->SetPosition(0);
    ShowState("Карта не построена: " + Text(error->reason));
    return;
  }
  // A new map of the same size keeps the zoom the user chose for the last one.
  auto& map = std::get<engine::DisparityResult>(outcome);
  if (!m_map || m_map->width != map.width || m_map->height != map.height) {
    m_scale = loadScale(map.width);
  }
  m_map = std::move(map);
  m_picture = std::move(built.picture);
  m_mapParams = m_buildingParams;
  BuildProgress->SetPosition(BuildProgress->Max());
  ShowState("Карта построена: r " + IntToStr(m_mapParams.radius) + ", d " +
            IntToStr(m_mapParams.minDisparity) + ".." + IntToStr(m_mapParams.maxDisparity));
  ShowMap();
  ShowScores();
}

void MapPanel::ShowState(const QString& state) { MapStateLabel->SetCaption(state); }

void MapPanel::MapKindBoxChange(TObject*) { ShowMap(); }

void MapPanel::HolesBoxChange(TObject*) { ShowScores(); }

// The truth and the error can be drawn only against a truth of the map's own size.
void MapPanel::ShowMap() {
  const auto& truth = m_study.truth();
  const bool truthFits = m_map && truth && truth->width == m_map->width && truth->height == m_map->height;
  QImage picture;
  if (m_map && MapKindBox->ItemIndex() == kEstimate) {
    picture = m_picture;
  } else if (truthFits && MapKindBox->ItemIndex() == kTruth) {
    picture = io::disparityColourImage(truth->disparity, truth->width, truth->height,
                                       m_mapParams.minDisparity, m_mapParams.maxDisparity);
  } else if (truthFits && MapKindBox->ItemIndex() == kError) {
    picture = io::errorImage(m_map->disparity, *truth);
  }
  MapImage->SetPicture(picture);
  ApplyScale();
  const bool legend = m_map && MapKindBox->ItemIndex() != kError;
  Legend->SetVisible(legend);
  if (legend) {
    Legend->SetRamp(LegendRamp(m_mapParams.minDisparity, m_mapParams.maxDisparity),
                    m_mapParams.minDisparity, m_mapParams.maxDisparity);
    Legend->SetNone(kNoEstimate, "нет");
    Legend->SetUnit("d, пикс.");
  }
}

void MapPanel::ApplyScale() {
  if (!m_map) return;
  const PixelSize size = scaledImageSize(m_map->width, m_map->height, m_scale);
  MapImage->SetWidth(size.width);
  MapImage->SetHeight(size.height);
}

void MapPanel::ZoomInButtonClick(TObject*) {
  m_scale = zoomedInScale(m_scale);
  ApplyScale();
}

void MapPanel::ZoomOutButtonClick(TObject*) {
  m_scale = zoomedOutScale(m_scale);
  ApplyScale();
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
  MapReadout->SetCaption(Text(mapReadoutText(pixel)));
}

// Both frames are aimed as clicks on their images would aim them: the left at the pixel, the
// right at the pixel the map's rule matches it with (its integer winner, which a refused
// estimate also has: clicking a hole shows why it was refused).
void MapPanel::MapImageClick(TObject*) {
  if (!m_map) return;
  const FramePoint at = m_pointer;
  if (at.x < 1 || at.y < 1 || at.x > m_map->width || at.y > m_map->height) return;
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
  const engine::Scores scores = engine::scoreMap(m_map->disparity, *truth, kHoles[holes]);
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
  if (!m_map) throw Exception("Карта ещё не построена");
  if (!SaveDialog->Execute()) return;
  const std::string path = QFile::encodeName(SaveDialog->FileName()).toStdString();
  io::WriteVerdict verdict;
  switch (SaveDialog->FilterIndex()) {
    case kPfm: verdict = io::writePfm(path, m_map->disparity, m_map->width, m_map->height); break;
    case kKitti:
      if (m_mapParams.minDisparity < 0) {
        throw Exception("16-битный PNG не хранит отрицательных диспаратностей");
      }
      verdict = io::writePng(path, io::kittiImage(m_map->disparity, m_map->width, m_map->height));
      break;
    case kColour:
    default: verdict = io::writePng(path, m_picture);
  }
  if (!verdict.written()) throw Exception(Text(verdict.reason));
}

}  // namespace stereoprobe::app
