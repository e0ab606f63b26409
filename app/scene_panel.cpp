#include "app/scene_panel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedValueRollback>

#include "app/disparity_growth.h"
#include "app/load_messages.h"
#include "core/study_text.h"
#include "engine/pair_view.h"
#include "io/ground_truth.h"
#include "io/scene_folder.h"
#include "rectify/stereo_calibration.h"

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
{CONTROL(RectificationButton), kOnSheet, 424, 472,  72, 25, QT_TRANSLATE_NOOP("stereoprobe::app::ScenePanel", "Проверить"),               "check rectification", kBottomLeft},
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
          if (!outcome.result) {
            RectificationText->SetCaption(tr("Проверка не удалась: %1").arg(outcome.failure));
            return;
          }
          if (const auto* report = std::get_if<engine::RectificationReport>(&*outcome.result)) {
            ShowRectification(*report);
          } else {
            RectificationText->SetCaption(Text(std::get<engine::EngineError>(*outcome.result).reason));
          }
        });
      }) {
  buildPanel<Panel>(*this, sheet, kRows);
  SceneDialog = new TOpenDialog(this);
  SceneDialog->setObjectName("SceneDialog");
  SceneDialog->SetFolders(true);
  CalibrationDialog = new TOpenDialog(this);
  CalibrationDialog->setObjectName("CalibrationDialog");
  CalibrationDialog->SetFilters({tr("Калибровка (*.txt *.yml *.yaml *.xml)"), tr("Все файлы (*)")});
  RectificationButton->setToolTip(tr("Проверить, лежат ли точки левого кадра на тех же строках правого"));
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

// Why a calibration cannot serve frames of this size or its range cannot be studied; "" when it
// can. Both sizes are named: a calib.txt of the full-size set beside half-size frames is the
// usual cause.
QString ScenePanel::CalibrationProblem(const io::Calibration& calibration, const QString& file, int32_t width,
                                       int32_t height) const {
  if (calibration.width.value_or(width) != width || calibration.height.value_or(height) != height) {
    return tr("Калибровка %1 дана для кадров %2 x %3, а кадры %4 x %5")
        .arg(file)
        .arg(calibration.width.value_or(width))
        .arg(calibration.height.value_or(height))
        .arg(width)
        .arg(height);
  }
  if (calibration.ndisp) {
    engine::MatchParams range;
    range.maxDisparity = *calibration.ndisp - 1;
    if (const auto problem = engine::paramsProblem(range)) {
      return tr("Калибровка %1: ndisp %2 не подходит: %3").arg(file).arg(*calibration.ndisp).arg(Text(*problem));
    }
  }
  return {};
}

// The scene opens whole or not at all: both frames are read, the calibration judged and the
// truth read at the frames' size before anything changes, so a refusal leaves the window as it
// was. The range becomes 0..ndisp - 1; a scene without a truth clears the one shown.
void ScenePanel::OpenScene(const QString& folder) {
  const io::SceneOpen open = io::openSceneFolder(Path(folder));
  if (!open.opened()) throw Exception(Text(open.reason));
  const io::SceneFolder& scene = *open.scene;
  std::optional<engine::GroundTruth> truth;
  const auto accept = [&](int32_t width, int32_t height) -> QString {
    const QString problem =
        CalibrationProblem(scene.calibration, QFile::decodeName(scene.calibrationPath.c_str()), width, height);
    if (!problem.isEmpty()) return problem;
    if (scene.truth.empty()) return {};
    io::TruthOptions options;
    options.expectedSize = io::TruthSize{width, height};
    io::TruthLoad load = io::loadGroundTruthFile(scene.truth, options);
    if (!load.loaded()) return RussianTruthReason(load, QFile::decodeName(scene.truth.c_str()));
    truth = std::move(load.truth);
    return {};
  };
  QString problem;
  {
    const QScopedValueRollback opening(m_openingScene, true);
    problem = m_study.loadPairWhole({QFile::decodeName(scene.left.c_str()), QFile::decodeName(scene.right.c_str())},
                                    accept);
  }
  if (!problem.isEmpty()) throw Exception(problem);
  m_study.setCalibration(scene.calibration);
  m_study.setTruth(std::move(truth));
  if (scene.maxDisparity) m_options.SetRange(0, *scene.maxDisparity);
  m_stereo.reset();  // it was made for raw frames; the scene's are its own
}

// New frames retire the rectification verdict, and a check still running was made on the old
// ones. A left frame loaded by itself brings the calib.txt beside it, if there is one; its ndisp
// sets the range unless the user has set the range by hand. One that does not fit the frame is
// refused as "Калибровка…" refuses it.
void ScenePanel::FramesChanged(Side side) {
  m_check.cancel();
  RectificationButton->setEnabled(true);
  RectificationText->SetCaption("");
  if (m_openingScene || side != Side::Left) return;
  const QString beside = QFileInfo(m_study.framePath(Side::Left)).dir().filePath(io::kSceneCalibration);
  if (m_study.framePath(Side::Left).isEmpty() || !QFileInfo::exists(beside)) return;
  const io::CalibrationLoad load = io::loadCalibrationFile(Path(beside));
  if (!load.loaded()) return;
  const TStereoPair& pair = m_study.pair();
  if (const QString problem = CalibrationProblem(*load.calibration, beside, pair.FrameWidth, pair.FrameHeight);
      !problem.isEmpty()) {
    throw Exception(problem);
  }
  m_study.setCalibration(load.calibration);
  if (load.calibration->ndisp && !m_options.RangeSetByHand()) m_options.SetRange(0, *load.calibration->ndisp - 1);
}

// A calibration of either form for frames loaded one by one; one of another frame size is
// refused, as the command line refuses it. A rig's stereo calibration (OpenCV's YAML or XML) is
// kept for "Ректифицировать…", which then rectifies the raw frames by it.
void ScenePanel::CalibrationButtonClick(TObject*) {
  if (!CalibrationDialog->Execute()) return;
  const QString file = CalibrationDialog->FileName();
  const QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix == "yml" || suffix == "yaml" || suffix == "xml") {
    ReadStereoCalibration(file);
    return;
  }
  const io::CalibrationLoad load = io::loadCalibrationFile(Path(file));
  if (!load.loaded()) throw Exception(Text(load.reason));
  const TStereoPair& pair = m_study.pair();
  if (const QString problem = CalibrationProblem(*load.calibration, file, pair.FrameWidth, pair.FrameHeight);
      !problem.isEmpty()) {
    throw Exception(problem);
  }
  m_study.setCalibration(load.calibration);
}

void ScenePanel::ReadStereoCalibration(const QString& file) {
  rectify::StereoCalibrationLoad load = rectify::loadStereoCalibrationFile(Path(file));
  if (!load.loaded()) throw Exception(Text(load.reason));
  const StudyState::LoadedSize left = m_study.loadedSize(Side::Left);
  const rectify::StereoCalibration& rig = *load.calibration;
  if (left.width > 0 && (rig.width.value_or(left.width) != left.width || rig.height.value_or(left.height) != left.height)) {
    throw Exception(tr("Калибровка %1 дана для кадров %2 x %3, а кадры %4 x %5")
                        .arg(file)
                        .arg(rig.width.value_or(left.width))
                        .arg(rig.height.value_or(left.height))
                        .arg(left.width)
                        .arg(left.height));
  }
  m_stereo = std::move(load.calibration);
  RectificationText->SetCaption(tr("Калибровка стенда прочитана: «Ректифицировать…» выпрямит кадры по ней"));
}

void ScenePanel::RectificationButtonClick(TObject*) { StartCheck(); }

void ScenePanel::StartCheck() {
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
  m_check.start([frames, params](const std::atomic<bool>& stop, std::atomic<double>&) {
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
