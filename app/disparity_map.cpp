// The whole map on the page "Диспаратность": building it on a worker thread, showing it,
// reading it under the pointer, aiming from it, ground truth and scores, saving.

#include <QFile>

#include "app/disparity_page.h"
#include "app/unit1.h"
#include "core/study_text.h"
#include "core/zoom.h"
#include "engine/pair_view.h"
#include "io/ground_truth.h"
#include "io/map_files.h"

using stereoprobe::FramePoint;
using stereoprobe::Side;
namespace engine = stereoprobe::engine;
namespace io = stereoprobe::io;

namespace {

enum MapKind { kEstimate = 0, kTruth = 1, kError = 2 };  // the items of ComboBox1
constexpr engine::HolesMode kHoles[] = {engine::HolesMode::Bad, engine::HolesMode::Exclude,
                                        engine::HolesMode::Fill};  // the items of ComboBox2
const char* const kHolesText[] = {"holes: counted as bad", "holes: not counted",
                                  "holes: filled along the row"};
enum SaveKind { kPfm = 0, kKitti = 1, kColour = 2 };  // the filters of the save dialog
constexpr QRgb kNoEstimate = 0xFF000000;   // black, as the colour picture draws it
constexpr int32_t kLegendSteps = 256;      // colours in the legend's ramp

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

// A load, a new radius, range or option: a running build would give a map of the old inputs,
// so it stops; a shown map stays for comparison, marked out of date.
void TDisparityPage::MapInputsChanged() {
  if (Job.cancel()) {
    ProgressBar1->SetPosition(0);
    Button4->setEnabled(false);
    ShowMapState("Построение отменено: кадры или параметры изменились");
  } else if (Map) {
    ShowMapState("Карта устарела: кадры или параметры изменились");
  }
}

void TDisparityPage::Button3Click(TObject*) {
  const engine::MatchParams params = Params();
  if (const auto problem = engine::paramsProblem(params)) throw Exception(Text(*problem));
  const stereoprobe::TStereoPair& pair = Form.StereoPair();
  engine::Extras extras;
  extras.winnerCosts = true;
  extras.peakRatios = true;
  // The colour picture of 1282 x 1110 takes tens of milliseconds: drawn on the worker, it
  // cannot hold up the window when the map arrives.
  const auto painter = [params](const engine::DisparityResult& map) {
    return io::disparityColourImage(map.disparity, map.width, map.height, params.minDisparity,
                                    params.maxDisparity);
  };
  Job.start(engine::StereoSnapshot::take(engine::sampleViewOf(pair, Side::Left),
                                         engine::sampleViewOf(pair, Side::Right)),
            params, extras, painter);
  BuildingParams = params;
  Button4->setEnabled(true);
  ShowMapState("Карта строится…");
}

void TDisparityPage::Button4Click(TObject*) {
  if (!Job.cancel()) return;
  ProgressBar1->SetPosition(0);
  Button4->setEnabled(false);
  ShowMapState("Построение отменено");
}

void TDisparityPage::MapBuilt(stereoprobe::app::MapJob::Built built) {
  Button4->setEnabled(false);
  engine::Outcome& outcome = built.outcome;
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) {
    ProgressBar1->SetPosition(0);
    ShowMapState("Карта не построена: " + Text(error->reason));
    return;
  }
  // A new map of the same size keeps the zoom the user chose for the last one.
  auto& map = std::get<engine::DisparityResult>(outcome);
  if (!Map || Map->width != map.width || Map->height != map.height) {
    MapScale = stereoprobe::loadScale(map.width);
  }
  Map = std::move(map);
  MapPicture = std::move(built.picture);
  MapParams = BuildingParams;
  ProgressBar1->SetPosition(ProgressBar1->Max());
  ShowMapState("Карта построена: r " + IntToStr(MapParams.radius) + ", d " +
               IntToStr(MapParams.minDisparity) + ".." + IntToStr(MapParams.maxDisparity));
  ShowMap();
  ShowScores();
}

void TDisparityPage::ShowMapState(const QString& state) { Label13->SetCaption(state); }

void TDisparityPage::ComboBox1Change(TObject*) { ShowMap(); }

void TDisparityPage::ComboBox2Change(TObject*) { ShowScores(); }

// The truth and the error can be drawn only against a truth of the map's own size.
void TDisparityPage::ShowMap() {
  const bool truthFits = Map && Truth && Truth->width == Map->width && Truth->height == Map->height;
  QImage picture;
  if (Map && ComboBox1->ItemIndex() == kEstimate) {
    picture = MapPicture;
  } else if (truthFits && ComboBox1->ItemIndex() == kTruth) {
    picture = io::disparityColourImage(Truth->disparity, Truth->width, Truth->height,
                                       MapParams.minDisparity, MapParams.maxDisparity);
  } else if (truthFits && ComboBox1->ItemIndex() == kError) {
    picture = io::errorImage(Map->disparity, *Truth);
  }
  Image6->SetPicture(picture);
  ApplyMapScale();
  const bool legend = Map && ComboBox1->ItemIndex() != kError;
  ColourBar1->SetVisible(legend);
  if (legend) {
    ColourBar1->SetRamp(LegendRamp(MapParams.minDisparity, MapParams.maxDisparity),
                        MapParams.minDisparity, MapParams.maxDisparity);
    ColourBar1->SetNone(kNoEstimate, "нет");
    ColourBar1->SetUnit("d, пикс.");
  }
}

void TDisparityPage::ApplyMapScale() {
  if (!Map) return;
  const stereoprobe::PixelSize size = stereoprobe::scaledImageSize(Map->width, Map->height, MapScale);
  Image6->SetWidth(size.width);
  Image6->SetHeight(size.height);
}

void TDisparityPage::Button8Click(TObject*) {
  MapScale = stereoprobe::zoomedInScale(MapScale);
  ApplyMapScale();
}

void TDisparityPage::Button9Click(TObject*) {
  MapScale = stereoprobe::zoomedOutScale(MapScale);
  ApplyMapScale();
}

void TDisparityPage::Image6MouseMove(TObject*, TShiftState, int X, int Y) {
  if (!Map) return;
  MapPointer = stereoprobe::pointerToFrame(X, Y, MapScale, Map->height);
  const FramePoint at = MapPointer;
  if (at.x < 1 || at.y < 1 || at.x > Map->width || at.y > Map->height) return;
  const size_t k = static_cast<size_t>(at.y - 1) * Map->width + (at.x - 1);
  stereoprobe::MapPixel pixel{at, Map->disparity[k], MapParams.subpixel, std::nullopt, std::nullopt,
                              Truth.has_value(), TruthAt(at)};
  if (k < Map->winnerCost.size()) pixel.cost = Map->winnerCost[k];
  if (k < Map->peakRatio.size()) pixel.peakRatio = Map->peakRatio[k];
  StaticText1->SetCaption(Text(stereoprobe::mapReadoutText(pixel)));
}

// Both frames are aimed as clicks on their images would aim them: the left at the pixel, the
// right at the pixel the map's rule matches it with (its integer winner, which a refused
// estimate also has: clicking a hole shows why it was refused).
void TDisparityPage::Image6Click(TObject*) {
  if (!Map) return;
  const FramePoint at = MapPointer;
  if (at.x < 1 || at.y < 1 || at.x > Map->width || at.y > Map->height) return;
  const engine::CurveWinner winner =
      engine::winnerOf(CurveAt(at, MapParams), MapParams.minDisparity);
  Form.AimAt(Side::Left, at);
  Form.AimAt(Side::Right, {at.x - winner.disparity, at.y});
}

void TDisparityPage::Button6Click(TObject*) {
  if (!Form.OpenDialog1->Execute()) return;
  const stereoprobe::TStereoPair& pair = Form.StereoPair();
  io::TruthOptions options;
  if (SpinEdit5->Value() != 0) options.scale = SpinEdit5->Value();
  options.expectedSize = io::TruthSize{pair.FrameWidth, pair.FrameHeight};
  io::TruthLoad load =
      io::loadGroundTruthFile(QFile::encodeName(Form.OpenDialog1->FileName()).toStdString(), options);
  if (!load.loaded()) throw Exception(Text(load.reason));
  Truth = std::move(load.truth);
  ShownSlice.reset();
  StudyWhenShown();
  ShowMap();
  ShowScores();
}

void TDisparityPage::ShowScores() {
  if (!Map || !Truth || Truth->width != Map->width || Truth->height != Map->height) {
    StaticText2->SetCaption("");
    return;
  }
  const int holes = std::clamp(ComboBox2->ItemIndex(), 0, 2);
  const engine::Scores scores = engine::scoreMap(Map->disparity, *Truth, kHoles[holes]);
  const auto percent = [](double value) { return Text(stereoprobe::fixedText(value, 2)) + " %"; };
  const auto pixels = [](double value) { return Text(stereoprobe::fixedText(value, 2)) + " px"; };
  const QStringList lines{
      "bad 0.5: " + percent(scores.bad05), "bad 1.0: " + percent(scores.bad1),
      "bad 2.0: " + percent(scores.bad2),  "bad 4.0: " + percent(scores.bad4),
      "avgerr: " + pixels(scores.avgerr),  "rms: " + pixels(scores.rms),
      "density: " + percent(scores.density), "d1: " + percent(scores.d1),
      "known: " + QString::number(scores.knownPixels) + " px", kHolesText[holes],
  };
  StaticText2->SetCaption(lines.join('\n'));
}

void TDisparityPage::Button7Click(TObject*) {
  if (!Map) throw Exception("Карта ещё не построена");
  if (!SaveDialog1->Execute()) return;
  const std::string path = QFile::encodeName(SaveDialog1->FileName()).toStdString();
  io::WriteVerdict verdict;
  switch (SaveDialog1->FilterIndex()) {
    case kPfm: verdict = io::writePfm(path, Map->disparity, Map->width, Map->height); break;
    case kKitti:
      if (MapParams.minDisparity < 0) {
        throw Exception("16-битный PNG не хранит отрицательных диспаратностей");
      }
      verdict = io::writePng(path, io::kittiImage(Map->disparity, Map->width, Map->height));
      break;
    case kColour:
    default: verdict = io::writePng(path, MapPicture);
  }
  if (!verdict.written()) throw Exception(Text(verdict.reason));
}
