#include "app/scene_panel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/disparity_growth.h"
#include "core/study_text.h"
#include "engine/pair_view.h"
#include "io/ground_truth.h"
#include "io/scene_folder.h"

namespace stereoprobe::app {

namespace {

using Panel = ScenePanel;
using growth::kBottomLeft;

#define CONTROL(name) #name, &Panel::name

// clang-format off
const PanelRow<Panel> kRows[] = {
// name/member                parent   Left Top Width Height text                                                                   accessible name        growth
{CONTROL(OpenSceneButton),     kOnSheet, 316, 444, 104, 25, QT_TRANSLATE_NOOP("stereoprobe::app::ScenePanel", "Открыть сцену…"),          "open scene",          kBottomLeft},
{CONTROL(CalibrationButton),   kOnSheet, 424, 444,  72, 25, QT_TRANSLATE_NOOP("stereoprobe::app::ScenePanel", "Калибровка…"),             "load calibration",    kBottomLeft},
{CONTROL(RectificationButton), kOnSheet, 316, 472, 180, 25, QT_TRANSLATE_NOOP("stereoprobe::app::ScenePanel", "Проверить ректификацию"),  "check rectification", kBottomLeft},
{CONTROL(RectificationText),   kOnSheet, 316, 499, 180, 27, "",                                                                       "rectification",       kBottomLeft},
};
// clang-format on
#undef CONTROL

QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Path(const QString& name) { return QFile::encodeName(name).toStdString(); }

}  // namespace

ScenePanel::ScenePanel(QWidget* sheet, StudyState& study, MatchOptionsPanel& options, QObject* owner)
    : QObject(owner), m_study(study), m_options(options), m_check(this, [this](auto outcome) {
        Dispatch([&] {
          RectificationButton->setEnabled(true);
          if (!outcome) return;
          if (const auto* report = std::get_if<engine::RectificationReport>(&*outcome)) ShowRectification(*report);
        });
      }) {
  buildPanel<Panel>(*this, sheet, kRows);
  SceneDialog = new TOpenDialog(this);
  SceneDialog->setObjectName("SceneDialog");
  SceneDialog->SetFolders(true);
  CalibrationDialog = new TOpenDialog(this);
  CalibrationDialog->setObjectName("CalibrationDialog");
  CalibrationDialog->SetFilters({tr("Калибровка (*.txt)"), tr("Все файлы (*)")});
  OpenSceneButton->OnClick = Bind(this, &Panel::OpenSceneButtonClick);
  CalibrationButton->OnClick = Bind(this, &Panel::CalibrationButtonClick);
  RectificationButton->OnClick = Bind(this, &Panel::RectificationButtonClick);
  connect(&study, &StudyState::sceneRequested, this, [this](const QString& folder) {
    Dispatch([&] { OpenScene(folder); });
  });
  connect(&study, &StudyState::framesChanged, this, [this](Side side) {
    Dispatch([&] { FramesChanged(side); });
  });
}

void ScenePanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kRows, grownWidth, grownHeight);
}

void ScenePanel::OpenSceneButtonClick(TObject*) {
  if (SceneDialog->Execute()) OpenScene(SceneDialog->FileName());
}

// The frames load as the load buttons load them (refusals shown the same way); the range
// becomes 0..ndisp - 1; the truth, when the folder has one, is read at the frames' size.
void ScenePanel::OpenScene(const QString& folder) {
  const io::SceneOpen open = io::openSceneFolder(Path(folder));
  if (!open.opened()) throw Exception(Text(open.reason));
  const io::SceneFolder& scene = *open.scene;
  m_openingScene = true;
  m_study.requestFrames({QFile::decodeName(scene.left.c_str()), QFile::decodeName(scene.right.c_str())});
  m_openingScene = false;
  m_study.setCalibration(scene.calibration);
  if (scene.maxDisparity) m_options.SetRange(0, *scene.maxDisparity);
  if (scene.truth.empty()) return;
  const TStereoPair& pair = m_study.pair();
  io::TruthOptions options;
  options.expectedSize = io::TruthSize{pair.FrameWidth, pair.FrameHeight};
  io::TruthLoad truth = io::loadGroundTruthFile(scene.truth, options);
  if (!truth.loaded()) throw Exception(Text(truth.reason));
  m_study.setTruth(std::move(truth.truth));
}

// A left frame loaded by itself brings the calib.txt beside it, if there is one; its ndisp
// sets the range unless the user has set the range by hand.
void ScenePanel::FramesChanged(Side side) {
  if (m_openingScene || side != Side::Left) return;
  const QString beside = QFileInfo(m_study.framePath(Side::Left)).dir().filePath(io::kSceneCalibration);
  if (m_study.framePath(Side::Left).isEmpty() || !QFileInfo::exists(beside)) return;
  const io::CalibrationLoad load = io::loadCalibrationFile(Path(beside));
  if (!load.loaded()) return;
  m_study.setCalibration(load.calibration);
  if (load.calibration->ndisp && !m_options.RangeSetByHand()) m_options.SetRange(0, *load.calibration->ndisp - 1);
}

// A calibration of either form for frames loaded one by one; one of another frame size is
// refused, as the command line refuses it.
void ScenePanel::CalibrationButtonClick(TObject*) {
  if (!CalibrationDialog->Execute()) return;
  const io::CalibrationLoad load = io::loadCalibrationFile(Path(CalibrationDialog->FileName()));
  if (!load.loaded()) throw Exception(Text(load.reason));
  const io::Calibration& calibration = *load.calibration;
  const TStereoPair& pair = m_study.pair();
  if ((calibration.width && *calibration.width != pair.FrameWidth) ||
      (calibration.height && *calibration.height != pair.FrameHeight)) {
    throw Exception(tr("Калибровка %1 дана для кадров %2 x %3, а кадры %4 x %5")
                        .arg(CalibrationDialog->FileName())
                        .arg(calibration.width.value_or(pair.FrameWidth))
                        .arg(calibration.height.value_or(pair.FrameHeight))
                        .arg(pair.FrameWidth)
                        .arg(pair.FrameHeight));
  }
  m_study.setCalibration(calibration);
}

void ScenePanel::RectificationButtonClick(TObject*) {
  const engine::MatchParams match = m_options.Params();
  engine::RectificationParams params;
  params.radius = match.radius;
  params.minDisparity = match.minDisparity;
  params.maxDisparity = match.maxDisparity;
  if (const auto problem = engine::rectificationParamsProblem(params)) throw Exception(Text(*problem));
  const TStereoPair& pair = m_study.pair();
  auto frames = std::make_shared<const engine::StereoSnapshot>(
      engine::StereoSnapshot::take(engine::sampleViewOf(pair, Side::Left), engine::sampleViewOf(pair, Side::Right)));
  RectificationButton->setEnabled(false);
  RectificationText->SetCaption(tr("Проверка…"));
  m_check.start([frames, params](const std::atomic<bool>& stop) {
    return engine::checkRectification(*frames, params, {}, &stop);
  });
}

// The figures and what they mean, with the calibration's own figure beside ours when it has one.
void ScenePanel::ShowRectification(const engine::RectificationReport& report) {
  const std::optional<int32_t> off = engine::rowsOff(report);
  QString verdict = !off      ? tr("нет текстуры для проверки")
                    : *off == 0 ? tr("пара ректифицирована")
                                : tr("строки смещены примерно на %1").arg(*off);
  QString text = tr("dy: медиана %1, среднее |dy| %2, |dy| ≥ 1 у %3 % из %4 точек")
                     .arg(Text(fixedText(report.dyMedian, 1)), Text(fixedText(report.dyMeanAbs, 2)),
                          Text(fixedText(report.dyAtLeastOnePercent, 1)))
                     .arg(report.points.size()) +
                 "\n" + verdict;
  const auto& calibration = m_study.calibration();
  if (calibration && calibration->dyavg) text += tr("; dyavg калибровки %1").arg(Text(fixedText(*calibration->dyavg, 2)));
  RectificationText->SetCaption(text);
}

}  // namespace stereoprobe::app
