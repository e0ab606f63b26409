/*
 * Rectifies the loaded pair on a worker and makes the result the scene under study. A press of the
 * button copies both frames and starts the job; its outcome comes back to Finished, which writes
 * the rectified pair into a temporary folder, opens it through the scene panel, and then keeps the
 * folder and the result and shows them. The kept result also serves as state: saving needs it, and
 * a new run or new frames clear it through Retire. The controls of the separate window exist only
 * once MakeWindow has run, so whatever touches them must come after it.
 */
#include "app/rectify_panel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopedValueRollback>
#include <span>

#include "app/disparity_growth.h"
#include "core/study_text.h"
#include "engine/pair_view.h"
#include "io/scene_folder.h"
#include "rectify/colour_frame.h"
#include "rectify/report_names.h"
#include "rectify/scene_writer.h"

namespace stereoprobe::app {

namespace {

using Panel = RectifyPanel;
using growth::kBottomLeft;
using growth::kFixed;

// One identifier gives both the object name and the member pointer, so the two cannot drift apart
// in a row.
#define CONTROL(name) #name, &Panel::name

// clang-format off
const PanelRow<Panel> kSheetRows[] = {
// name/member             parent   Left Top Width Height text                                                               accessible name  growth
{CONTROL(RectifyButton),   kOnSheet, 316, 472, 104, 25, QT_TRANSLATE_NOOP("stereoprobe::app::RectifyPanel", "Ректифицировать…"), "rectify",       kBottomLeft},
};

// The rows below fill this size with a margin of 8: the preview ends at 8 + 784 = 792 across, the
// figures at 350 + 162 = 512 down.
constexpr int kWindowWidth = 800;
constexpr int kWindowHeight = 520;

const PanelRow<Panel> kWindowRows[] = {
{CONTROL(Preview),         kOnSheet,   8,   8, 784, 300, "",                                                                    "rectified pair",        kFixed},
{CONTROL(StatusText),      kOnSheet,   8, 316, 784,  30, "",                                                                    "rectification status",  kFixed},
{CONTROL(FiguresText),     kOnSheet,   8, 350, 600, 162, "",                                                                    "rectification figures", kFixed},
{CONTROL(CancelButton),    kOnSheet, 616, 350,  84,  25, QT_TRANSLATE_NOOP("stereoprobe::app::RectifyPanel", "Отменить"),         "cancel rectification",  kFixed},
{CONTROL(CloseButton),     kOnSheet, 708, 350,  84,  25, QT_TRANSLATE_NOOP("stereoprobe::app::RectifyPanel", "Закрыть"),          "close",                 kFixed},
{CONTROL(SaveSceneButton), kOnSheet, 616, 380, 176,  25, QT_TRANSLATE_NOOP("stereoprobe::app::RectifyPanel", "Сохранить сцену…"), "save scene",            kFixed},
};
// clang-format on
#undef CONTROL

QString Text(const std::string& text) { return QString::fromStdString(text); }
// Paths leave in the encoding Qt uses for file names on the platform, not by way of Text's
// conversion.
std::string Path(const QString& name) { return QFile::encodeName(name).toStdString(); }

// The first image only points into the frame's buffer, so a deep copy is returned that can outlive
// the frame. The stride is given because the rows are packed, while QImage would otherwise assume
// rows padded to 4 bytes: a width of 101 takes 303 bytes, not 304.
QImage ImageOf(const rectify::ColourFrame& frame) {
  const QImage view(frame.rgb.data(), frame.width, frame.height, 3 * frame.width, QImage::Format_RGB888);
  return view.copy();
}

QString FigureText(const rectify::names::Figure& figure, const rectify::Report& report) {
  const double value = figure.value(report);
  switch (figure.unit) {
    case rectify::names::FigureUnit::Count:
      // Through an integer, because QString::number keeps six significant digits of a double:
      // 1234567 would show as 1.23457e+06.
      return QString::number(static_cast<qint64>(value));
    case rectify::names::FigureUnit::Pixels:
      return Text(fixedText(value, 2));
    case rectify::names::FigureUnit::Degrees:
      return Text(fixedText(value, 2)) + "°";
    case rectify::names::FigureUnit::Ratio:
      return Text(fixedText(value, 3));
  }
  return {};
}

}  // namespace

RectifyPanel::RectifyPanel(QWidget* sheet, StudyState& study, ScenePanel& scene, QObject* owner)
    : QObject(owner), m_study(study), m_scene(scene), m_sheet(sheet),
      m_job(this, [this](auto outcome) {
        Dispatch([&] {
          // No result means that the job itself failed. A refusal by the rectifier is a result
          // like a rectified pair, and Finished tells the two apart.
          if (!outcome.result) {
            CancelButton->setEnabled(false);
            RectifyButton->setEnabled(true);
            StatusText->SetCaption(tr("Ректификация не удалась: %1").arg(outcome.failure));
            return;
          }
          Finished(std::move(*outcome.result));
        });
      }) {
  buildPanel<Panel>(*this, sheet, kSheetRows);
  RectifyButton->OnClick = Bind(this, &Panel::RectifyButtonClick);
  SaveSceneDialog = new TOpenDialog(this);
  SaveSceneDialog->setObjectName("SaveSceneDialog");
  SaveSceneDialog->SetFolders(true);
  // The side is ignored: the result was made from both frames, so a change of either one outdates
  // it.
  connect(&study, &StudyState::framesChanged, this, [this](Side) { FramesChanged(); });
}

// Only the button on the sheet follows the main window's growth; the rows of the separate window
// stay as built, since its size is fixed.
void RectifyPanel::LayOut(int32_t grownWidth, int32_t grownHeight) {
  layOutPanel<Panel>(*this, kSheetRows, grownWidth, grownHeight);
}

// A window of the main window's (it closes and goes with it), not modal: the study goes on
// while the rectification runs.
void RectifyPanel::MakeWindow() {
  if (Window != nullptr) return;
  Window = new TForm();
  // The window flag has to be passed along: setParent without it would embed the form in the main
  // window as a child widget. It also leaves the form hidden until show.
  Window->setParent(m_sheet->window(), Qt::Window);
  Window->setObjectName("RectifyWindow");
  Window->SetCaption(tr("Ректификация"));
  Window->SetFixedClientSize(kWindowWidth, kWindowHeight);
  buildPanel<Panel>(*this, Window, kWindowRows);
  StatusText->setWordWrap(true);
  CancelButton->OnClick = Bind(this, &Panel::CancelButtonClick);
  SaveSceneButton->OnClick = Bind(this, &Panel::SaveSceneButtonClick);
  CloseButton->OnClick = Bind(this, &Panel::CloseButtonClick);
}

void RectifyPanel::RectifyButtonClick(TObject*) {
  const StudyState::LoadedSize left = m_study.loadedSize(Side::Left);
  const StudyState::LoadedSize right = m_study.loadedSize(Side::Right);
  // A width of 0 stands for a side without a frame. Both checks throw before anything is changed,
  // so an earlier result stays on show.
  if (left.width == 0 || right.width == 0) throw Exception(tr("Сначала загрузите оба кадра"));
  if (left != right) {
    throw Exception(tr("Левый кадр %1 x %2, а правый %3 x %4: ректифицировать можно кадры одного размера")
                        .arg(left.width)
                        .arg(left.height)
                        .arg(right.width)
                        .arg(right.height));
  }
  // Copies, so that a load while the worker reads them cannot change them under it.
  auto leftFrame = std::make_shared<const rectify::ColourFrame>(
      rectify::colourFrameOf(engine::sampleViewOf(m_study.pair(), Side::Left)));
  auto rightFrame = std::make_shared<const rectify::ColourFrame>(
      rectify::colourFrameOf(engine::sampleViewOf(m_study.pair(), Side::Right)));
  // A copy, absent when there is no rig calibration; its presence chooses both the status text and
  // the method the worker runs.
  const std::optional<rectify::StereoCalibration> rig = m_scene.StereoCalibration();
  // The order matters: Retire writes to the window's controls, so they must exist, and it disables
  // Cancel, which is therefore enabled after it.
  MakeWindow();
  Retire(rig ? tr("Ректификация по калибровке стенда…") : tr("Ректификация по совпадениям кадров…"));
  CancelButton->setEnabled(true);
  // Stays disabled while the job runs. Whatever ends the job has to enable it again, as Finished,
  // the failure branch, the cancel button and FramesChanged do.
  RectifyButton->setEnabled(false);
  Window->show();
  Window->raise();
  // The rig's way keeps only valid pixels (alpha 0), as the command line does by default.
  m_job.start([leftFrame, rightFrame, rig](const std::atomic<bool>& stop, std::atomic<double>&) {
    // Frames and calibration are captured by value, so the worker reads nothing of the panel.
    if (rig) return rectify::rectifyCalibrated(*leftFrame, *rightFrame, *rig, 0.0, &stop);
    return rectify::rectifyUncalibrated(*leftFrame, *rightFrame, &stop);
  });
}

void RectifyPanel::CancelButtonClick(TObject*) {
  // With no job to cancel the window is left alone, so that a late press does not wipe a result
  // already shown.
  if (!m_job.cancel()) return;
  Retire(tr("Ректификация отменена"));
  RectifyButton->setEnabled(true);
}

void RectifyPanel::CloseButtonClick(TObject*) { Window->close(); }

void RectifyPanel::Finished(rectify::Outcome outcome) {
  // The buttons go first, so that an exception thrown further down still leaves the user able to
  // start again.
  CancelButton->setEnabled(false);
  RectifyButton->setEnabled(true);
  if (const auto* refusal = std::get_if<rectify::Refusal>(&outcome)) {
    StatusText->SetCaption(refusal->status == rectify::Status::Cancelled
                               ? tr("Ректификация отменена")
                               : tr("Ректификация не удалась: %1").arg(Text(refusal->reason)));
    return;
  }
  auto result = std::make_shared<const rectify::Rectified>(std::get<rectify::Rectified>(std::move(outcome)));
  // The result becomes a scene folder the datasets' way, opened as any scene is: the frames, the
  // range from its ndisp and its calibration, all at once or not at all.
  auto folder = std::make_unique<QTemporaryDir>();
  // Until the end of this method the new folder belongs to the local pointer, so a throw on the
  // way removes it from the disk and leaves m_folder as it was.
  if (!folder->isValid()) throw Exception(tr("Не удалось создать временную папку: %1").arg(folder->errorString()));
  const io::WriteVerdict written = rectify::writeRectifiedScene(Path(folder->path()), *result);
  if (!written.written()) throw Exception(Text(written.reason));
  {
    // Marks frame changes signalled during the opening as the panel's own, so that FramesChanged
    // ignores them. The rollback restores the flag even if the opening throws.
    const QScopedValueRollback opening(m_openingResult, true);
    m_scene.OpenScene(folder->path());
  }
  // Replacing the pointer deletes the previous temporary folder, which is why it waits until the
  // new scene has been opened.
  m_folder = std::move(folder);
  m_result = std::move(result);
  Show(*m_result);
  m_scene.StartCheck();
}

void RectifyPanel::Show(const rectify::Rectified& rectified) {
  std::vector<TPreviewMatch> matches;
  for (const rectify::MatchedPoints& m : rectified.inliers) {
    matches.push_back({QPointF(m.leftX, m.leftY), QPointF(m.rightX, m.rightY)});
  }
  Preview->SetPair(ImageOf(rectified.left), ImageOf(rectified.right), std::move(matches));
  QStringList lines;
  for (const rectify::names::Figure& figure : rectify::names::figures()) {
    lines << QCoreApplication::translate(rectify::names::kCaptionContext, figure.caption) + ": " +
                 FigureText(figure, rectified.report);
  }
  FiguresText->SetCaption(lines.join('\n'));
  // The last disparity is one below ndisp: 64 gives 0..63, and a missing ndisp counts as 1 and
  // gives 0..0.
  const QString range = tr("диспаратности 0..%1").arg(rectified.calibration.ndisp.value_or(1) - 1);
  StatusText->SetCaption(rectified.calibration.camera
                             ? tr("Ректифицировано по калибровке стенда и открыто как сцена: %1, глубина есть").arg(range)
                             : tr("Ректифицировано по совпадениям и открыто как сцена: %1; без калибровки глубины нет")
                                   .arg(range));
  SaveSceneButton->setEnabled(true);
}

// Frames from elsewhere: a rectification under way was of the old ones, and the scene it made is
// no longer the one shown.
void RectifyPanel::FramesChanged() {
  // Before the window is made its control pointers are not set, and Retire would write through
  // them.
  if (m_openingResult || Window == nullptr) return;
  const bool running = m_job.cancel();
  if (running) RectifyButton->setEnabled(true);
  // With neither a job nor a result, the window keeps its last message, for instance why a run
  // failed.
  if (running || m_result) Retire(running ? tr("Ректификация отменена: загружены другие кадры") : QString());
}

// Clears the result together with the controls that show or depend on it. The job and the rectify
// button are the caller's concern, and m_folder is kept, so its files last until the next result
// or the end of the panel.
void RectifyPanel::Retire(const QString& status) {
  m_result.reset();
  Preview->Clear();
  FiguresText->SetCaption("");
  StatusText->SetCaption(status);
  CancelButton->setEnabled(false);
  SaveSceneButton->setEnabled(false);
}

// The scene is written into the folder chosen (made when missing); a folder that already holds a
// scene's files is refused rather than overwritten.
void RectifyPanel::SaveSceneButtonClick(TObject*) {
  if (!m_result || !SaveSceneDialog->Execute()) return;
  const QDir folder(SaveSceneDialog->FileName());
  // The three names are checked before the first write, so a refusal leaves the folder as it was.
  for (const char* name : {io::kSceneLeft, io::kSceneRight, io::kSceneCalibration}) {
    if (folder.exists(QString::fromUtf8(name))) {
      throw Exception(tr("В папке %1 уже есть %2: выберите пустую или новую папку").arg(folder.path(), name));
    }
  }
  const io::WriteVerdict written = rectify::writeRectifiedScene(Path(folder.path()), *m_result);
  if (!written.written()) throw Exception(Text(written.reason));
  StatusText->SetCaption(tr("Сцена сохранена в %1").arg(QDir::toNativeSeparators(folder.path())));
}

}  // namespace stereoprobe::app
