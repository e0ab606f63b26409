/*
 * Builds the map page from a table of controls and connects the objects that do its work. Clicks
 * go to the builder, the display or the exports, while signals from the study and the match
 * options either retire what was made from old inputs or redraw it. A finished build enters the
 * list of runs, its region figures are stored, and the display shows it. Region counts that arrive
 * later refresh the runs table, the causes picture and the regions table. The helpers share the
 * panel's controls and refer to one another, so the constructor creates them in order of
 * dependence, after the controls and before the handlers.
 */
#include "app/map_panel.h"

#include <QCoreApplication>

#include "app/disparity_growth.h"
#include "engine/names.h"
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
using growth::kUnderMapRight;

// Gives a row both the name as text and the pointer to the member, so the two cannot drift apart:
// CONTROL(FitButton) becomes "FitButton", &Panel::FitButton.
#define CONTROL(name) #name, &Panel::name
// The parent of MapImage, which lies inside the scroll box; its row therefore starts at 0, 0 and
// not at the box's place on the sheet.
constexpr TScrollBox* Panel::*kInMapBox = &Panel::MapBox;

// clang-format off
const PanelRow<Panel> kRows[] = {
// name/member             parent    Left Top Width Height text                              accessible name        growth
{CONTROL(SaveCloudButton), kOnSheet,  876,  29,  128, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Облако точек…"), "save point cloud", kFixed},
{CONTROL(BuildButton),     kOnSheet,  652,   3,  112, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Построить карту"),                  "build the map",       kFixed},
{CONTROL(CancelButton),    kOnSheet,  768,   3,   80, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Отменить"),                         "cancel the map",      kFixed},
{CONTROL(BuildProgress),   kOnSheet,  854,   5,  150, 21, "",                                 "map progress",        kFixed},
{CONTROL(MapKindBox),      kOnSheet,  504,  58,  124, 22, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Оценка\nИстинная карта\nОшибка\nГлубина\nПричины ошибок\nРазрежение"),   "map kind",            kMapTools},
{CONTROL(TruthButton),     kOnSheet,  634,  57,  128, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Истинная карта…"),                  "load ground truth",   kMapTools},
{CONTROL(TruthScaleLabel), kOnSheet,  768,  63,   52, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "масштаб"),                          "",                    kMapTools},
{CONTROL(TruthScaleBox),   kOnSheet,  820,  58,   64, 22, "0",                                "ground truth scale",  kMapTools},
{CONTROL(SaveButton),      kOnSheet,  890,  57,  114, 25, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Сохранить карту…"),                 "save the map",        kMapTools},
{CONTROL(ZoomInButton),    kOnSheet,  504,  84,   26, 22, "+",                                "zoom in, map",        kMapTools},
{CONTROL(ZoomOutButton),   kOnSheet,  532,  84,   26, 22, "−",                                "zoom out, map",       kMapTools},
{CONTROL(FitButton),       kOnSheet,  560,  84,   56, 22, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "вписать"),                          "fit the map",         kMapTools},
{CONTROL(HolesBox),        kOnSheet,  620,  84,  128, 22, "", "holes", kMapTools},
{CONTROL(MapStateLabel),   kOnSheet,  754,  88,  250, 13, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Карта не построена"),               "",                    kMapTools},
{CONTROL(MapBox),          kOnSheet,  504, 110,  440, 242, "",                                "map view",            kMap},
{CONTROL(MapImage),        kInMapBox,   0,   0,  436, 296, "",                                "disparity map",       kFixed},
{CONTROL(Legend),          kOnSheet,  948, 110,   56, 242, "",                                "colour legend",       kMapLegend},
{CONTROL(CauseLegend),     kOnSheet,  804, 110,  200, 242, "",                                "causes legend",       kMapLegend},
{CONTROL(SparsificationPlot), kOnSheet, 504, 110, 500, 242, "",                               "sparsification plot", kMap},
{CONTROL(MapReadout),      kOnSheet,  504, 356,  376, 15, "",                                 "map readout",         kUnderMap},
{CONTROL(TableKindBox),    kOnSheet,  884, 353,  120, 20, QT_TRANSLATE_NOOP("stereoprobe::app::MapPanel", "Прогоны\nОбласти"), "table kind", kUnderMapRight},
{CONTROL(Metrics),         kOnSheet,  504, 374,  170, 152, "",                                "metrics",             kUnderMapLeft},
{CONTROL(RunsGrid),        kOnSheet,  680, 374,  324, 152, "",                                "runs",                kUnderMap},
{CONTROL(RegionsGrid),     kOnSheet,  680, 374,  324, 152, "",                                "regions",             kUnderMap},
};
// clang-format on
#undef CONTROL

// Positions in the item list of MapKindBox's row above, counted from 0. MapDisplay's MapKind enum
// numbers the same list, so a view inserted or moved there must change in all three places.
constexpr int kCausesItem = 4;          // of MapKindBox
constexpr int kSparsificationItem = 5;
constexpr int kRegionsTableItem = 1;    // of TableKindBox; 0 shows the runs
constexpr int kTruthScaleAuto = 0;     // the ground-truth scale box: 0 lets the file's form decide
constexpr int kMaxTruthScale = 65535;  // a 16-bit PNG stores at most this much per pixel

}  // namespace

// The controls must exist before anything else here, as the helpers and handlers reach them
// through the panel. RunRegions comes before the runs model and the display, which take references
// to it, and RegionsDisplay comes last because it takes three of the others.
MapPanel::MapPanel(QWidget* sheet, StudyState& study, const MatchOptionsPanel& options, QObject* owner)
    : QObject(owner), m_study(study) {
  buildPanel<Panel>(*this, sheet, kRows);
  QStringList holes;
  for (const auto& mode : engine::names::holesModes()) {
    holes << QCoreApplication::translate(engine::names::kCaptionContext, mode.caption);
  }
  // The items keep the order of holesModes(), because HolesModeOf turns the chosen index back into
  // a mode by looking it up in that same list.
  HolesBox->SetItems(holes.join('\n'));
  TruthScaleBox->SetLimits(kTruthScaleAuto, kMaxTruthScale);
  // Qt shows this text in place of the number at the box's minimum, which is 0 here. At that value
  // LoadTruth sets no scale in its options.
  TruthScaleBox->setSpecialValueText(tr("авто"));
  MakeDialogs();
  m_regions = new RunRegions(study, this);
  m_runs = std::make_unique<RunsModel>(study, *m_regions, this);
  RunsGrid->SetModel(m_runs.get());
  RunsGrid->setToolTip(tr("Щелчок показывает прогон; Ctrl+щелчок рисует его кривые на графике разрежения"));
  m_display = new MapDisplay(*this, study, *m_regions);
  m_builder = new MapBuilder(*this, study, options);
  m_exports = new MapExports(*this, study, *m_display);
  m_regionsDisplay = new RegionsDisplay(*this, *m_display, *m_regions, *m_runs);
  // A screen reader names the view list's item by what it shows.
  MapKindBox->setItemData(kCausesItem, QString("causes view"), Qt::AccessibleTextRole);
  MapKindBox->setItemData(kSparsificationItem, QString("sparsification view"), Qt::AccessibleTextRole);
  BindControls();
  Observe(study, options);
  // No build is running yet, so there is nothing to cancel.
  CancelButton->setEnabled(false);
  ShowTableKind();
  // With no run to show, this clears the picture, hides the colour legend and puts the view's
  // controls in place.
  m_display->ShowMap();
}

// Builds and region counts run on separate workers, so both have to be waited for.
void MapPanel::WaitForBuilds() {
  m_builder->WaitForWorkers();
  m_regions->WaitForWorkers();
}

void MapPanel::MakeDialogs() {
  TruthDialog = new TOpenDialog(this);
  TruthDialog->setObjectName("TruthDialog");
  TruthDialog->SetFilters({tr("Истинные карты (*.pfm *.png)"), tr("Все файлы (*)")});
  SaveDialog = new TSaveDialog(this);
  SaveDialog->setObjectName("SaveDialog");
  // SaveMap picks the file's form by the index of the filter, so this order is tied to SaveKind in
  // the exports: 0 PFM, 1 the 16-bit PNG, 2 the colour picture.
  SaveDialog->SetFilters({"PFM (*.pfm)", tr("16-битный PNG, как в KITTI (*.png)"), tr("Цветная картинка (*.png)")});
  CloudDialog = new TSaveDialog(this);
  CloudDialog->setObjectName("CloudDialog");
  CloudDialog->SetFilters({"PLY (*.ply)"});
}

void MapPanel::BindControls() {
  // Not quiet: the user asked for this build, so a refusal opens an error box.
  BuildButton->OnClick = [this](TObject*) { m_builder->Start(false); };
  CancelButton->OnClick = [this](TObject*) { m_builder->Cancel(); };
  TruthButton->OnClick = [this](TObject*) { m_display->LoadTruth(); };
  SaveButton->OnClick = [this](TObject*) { m_exports->SaveMap(); };
  SaveCloudButton->OnClick = [this](TObject*) { m_exports->SaveCloud(); };
  ZoomInButton->OnClick = [this](TObject*) { m_display->ZoomIn(); };
  ZoomOutButton->OnClick = [this](TObject*) { m_display->ZoomOut(); };
  FitButton->OnClick = [this](TObject*) { m_display->Fit(); };
  MapKindBox->OnChange = [this](TObject*) { m_display->ShowMap(); };
  HolesBox->OnChange = [this](TObject*) { TruthOrHolesChanged(); };
  RunsGrid->OnClick = [this](TObject*) { RunsGridClick(); };
  TableKindBox->OnChange = [this](TObject*) { ShowTableKind(); };
  MakeCopyable(Metrics, [this] { return Metrics->Caption(); });
  // The map at one pixel per frame pixel, whatever its zoom on the screen.
  AttachPictureMenu(MapImage, {[this] { return MapImage->Picture().size(); },
                               [this](QPainter& canvas) { canvas.drawImage(0, 0, MapImage->Picture()); }, {}});
  connect(m_builder, &MapBuilder::built, this, &MapPanel::Built);
  // Region counts arrive after a run is already on show, so the runs table, the causes picture and
  // the regions table are brought up to date here. ShowFigures redraws only when the causes are
  // the chosen view.
  connect(m_regions, &RunRegions::changed, this, [this] {
    m_runs->refigure();
    m_display->ShowFigures();
    m_regionsDisplay->Refresh();
  });
}

void MapPanel::Observe(StudyState& study, const MatchOptionsPanel& options) {
  // New frames, another radius and another match option share one answer, because a map depends on
  // each of them. Truth and calibration do not enter the matching, so their signals below leave a
  // running build alone.
  const auto retire = [this] { Dispatch([this] { RetireStale(); }); };
  connect(&study, &StudyState::radiusChanged, this, retire);
  connect(&study, &StudyState::framesChanged, this, retire);
  connect(&options, &MatchOptionsPanel::changed, this, retire);
  connect(&study, &StudyState::truthChanged, this, [this] { Dispatch([this] { TruthOrHolesChanged(); }); });
  // Calibration matters to the depth view and not to the scores, so redrawing the map is enough.
  connect(&study, &StudyState::calibrationChanged, this, [this] { Dispatch([this] { m_display->ShowMap(); }); });
}

// The table's layout comes first, because FitViewControls then corrects the map box's width for
// the legend in view. At the table's own sizes the colour legend leaves 948 - 4 - 504 = 440 pixels
// and the wider causes legend 804 - 4 - 504 = 296. In the other order the box would go back to 440
// and run under the causes legend.
void MapPanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kRows, grownWidth, grownHeight);
  m_display->FitViewControls();
}

// A running build would give a map of the old inputs, so it stops; a shown map stays for
// comparison, marked out of date.
void MapPanel::RetireStale() {
  // The builder returns true when it stopped a build; the display's out-of-date caption is set
  // only when there was none to stop.
  if (!m_builder->RetireStale()) m_display->RetireStale();
}

// A truth loaded later scores the runs of its size too, and counts their regions.
void MapPanel::TruthOrHolesChanged() {
  // The display redraws and scores the run on show, then the model rescores its list under the
  // same holes mode, and the regions are refreshed for that list.
  m_display->ShowMap();
  m_display->ShowScores();
  m_runs->rescore(m_display->HolesMode());
  m_regions->Refresh(m_runs->runs(), m_display->HolesMode());
}

// The list takes the run first, since the refresh below works on the list as it stands after the
// addition. The run is shared by the list, the regions and the display, and is moved only at its
// last use.
void MapPanel::Built(std::shared_ptr<const MapRun> run, RunFigures figures) {
  m_runs->add(run);
  m_regions->Add(run, std::move(figures));
  // The oldest run may have gone, and the truth or the holes may have changed during the build.
  m_regions->Refresh(m_runs->runs(), m_display->HolesMode());
  m_display->Show(std::move(run));
  m_regionsDisplay->Refresh();
}

// A click shows the run; with Ctrl it picks the run's curves for the sparsification plot.
void MapPanel::RunsGridClick() {
  auto run = m_runs->runAt(RunsGrid->Row());
  // A click that hits no run leaves the shown map and the plot as they are.
  if (!run) return;
  // The run is picked by its number and the map on show stays the same.
  if (RunsGrid->ClickModifiers() & Qt::ControlModifier) {
    m_regionsDisplay->ToggleOverlay(run->number);
    return;
  }
  // An older run may come from frames that have since changed. It can still be viewed, but
  // MapDisplay then refuses to aim by it and SaveCloud refuses to export it.
  m_display->Show(std::move(run));
  m_regionsDisplay->Refresh();
}

// Both grids have the same rectangle in the table of controls, so exactly one of them is made
// visible.
void MapPanel::ShowTableKind() {
  const bool regions = TableKindBox->ItemIndex() == kRegionsTableItem;
  RunsGrid->SetVisible(!regions);
  RegionsGrid->SetVisible(regions);
}

}  // namespace stereoprobe::app
