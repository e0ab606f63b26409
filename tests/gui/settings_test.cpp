// What the window remembers from one run to the next: a window closed with its choices made is
// opened again by the next one as it was left, the first page excepted; a broken file opens the
// defaults; the program's --reset-settings starts from them.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "app/disparity_page.h"
#include "app/program.h"
#include "app/window_memory.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe::gui {
namespace {

// Covers the start of a separate process as well as the clearing of its settings.
constexpr int kProgramMilliseconds = 20000;

// A new window remembering in `file`, shown.
std::unique_ptr<TForm1> rememberingWindow(const QString& file) {
  // The memory is attached before the window is shown, so it first appears with its stored
  // choices. The window's memory takes over the QSettings object, and the explicit INI path keeps
  // the tests away from the user's own settings.
  std::unique_ptr<TForm1> form = NewMainWindow();
  app::RememberWindow(*form, std::make_unique<QSettings>(file, QSettings::IniFormat));
  form->show();
  form->activateWindow();
  // The result is dropped on purpose: a window that does not become active in time does not stop
  // the test here.
  [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(form.get());
  return form;
}

// Each dialog chooses a file (or a scene folder) in a folder of its own.
struct DialogFolders {
  // With five different folders, a dialog that came back with another one's folder would be
  // noticed.
  QString scenes, truth, calibration, saving, clouds;
};

// The order matters: the scene brings the frames, the map is built from them, and only then is
// there something to save as a map or a point cloud.
DialogFolders useEveryDialog(TDisparityPage& page, const testing::TempDir& dir) {
  const std::string scene = dir.path("scenes/scene");
  samples::writeSceneFolder(scene, {.width = 64, .height = 48, .maxDisparity = 8});
  // QFile::copy and the save dialogs do not make folders, so these have to exist beforehand.
  QDir(QString::fromStdString(dir.path(""))).mkpath("truths");
  QDir(QString::fromStdString(dir.path(""))).mkpath("calibrations");
  QDir(QString::fromStdString(dir.path(""))).mkpath("maps");
  QDir(QString::fromStdString(dir.path(""))).mkpath("clouds");
  QFile::copy(QString::fromStdString(scene + "/disp0GT.pfm"), QString::fromStdString(dir.path("truths/gt.pfm")));
  QFile::copy(QString::fromStdString(scene + "/calib.txt"), QString::fromStdString(dir.path("calibrations/calib.txt")));
  // The choice lives for one click only, so each dialog gets its own answer.
  const auto choose = [](const std::string& path, TButton* button) {
    FileChoice choice(QString::fromStdString(path));
    clickCentre(button);
  };
  choose(scene, page.Scene->OpenSceneButton);
  choose(dir.path("truths/gt.pfm"), page.Map->TruthButton);
  choose(dir.path("calibrations/calib.txt"), page.Scene->CalibrationButton);
  EXPECT_TRUE(buildMap(page));
  choose(dir.path("maps/map.pfm"), page.Map->SaveButton);
  choose(dir.path("clouds/cloud.ply"), page.Map->SaveCloudButton);
  // For the scene dialog the remembered folder is the chosen scene itself; for the other four it
  // is the folder that holds the chosen file. The values returned follow the order of the struct's
  // fields.
  const auto folder = [&](const char* name) { return QFileInfo(QString::fromStdString(dir.path(name))).absoluteFilePath(); };
  return {QString::fromStdString(scene), folder("truths"), folder("calibrations"), folder("maps"), folder("clouds")};
}

// Each choice is set to something other than its default, so a value that was not stored shows up
// in the second window. What belongs to the first page is changed as well, but has to come back as
// it was.
TEST(Settings, TheNextWindowOpensAsTheLastWasClosedButForTheFirstPage) {
  QTemporaryDir dir;
  const QString file = dir.filePath("stereoprobe.conf");
  QDir(dir.path()).mkdir("frames");
  const samples::StereoImages pair = fixturePair();
  testing::TempDir frames;
  const QString left = QString::fromStdString(frames.writeBmp("left.bmp", pair.left));
  DialogFolders folders;
  {
    // The first window is destroyed at the end of this block, before the second one is made, so
    // the choices can reach the second only through the file.
    const auto first = rememberingWindow(file);
    loadThroughDialog(*first, Side::Left, left);
    replaceRadiusText(*first, "3");
    first->resize(1100, 600);
    TDisparityPage& page = showDisparityPage(*first);
    // Opening a scene and a calibration sets the range by itself, so the dialogs are used before
    // -5 and 40 are typed.
    folders = useEveryDialog(page, frames);
    typeValue(page.Options->MinDisparityBox, -5);
    typeValue(page.Options->MaxDisparityBox, 40);
    clickCentre(page.Options->UniquenessCheck);
    typeValue(page.Options->UniquenessBox, 20);
    clickCentre(page.Options->LeftRightCheck);
    typeValue(page.Options->LeftRightBox, 3);
    clickCentre(page.Options->SubpixelCheck);
    chooseItem(page.Options->CostBox, 1);
    typeValue(page.Options->CensusRadiusBox, 3);
    chooseItem(page.Options->AggregationBox, 1);
    typeValue(page.Options->P1Box, 7);
    typeValue(page.Options->P2Box, 900);
    chooseItem(page.Map->HolesBox, 2);
    chooseItem(page.Map->MapKindBox, 2);
    typeValue(page.Map->TruthScaleBox, 256);
    clickCentre(page.Options->LiveCheck);

    first->close();
  }
  // Without the file the second window would open with its defaults, and the many failures below
  // would hide the one cause.
  ASSERT_TRUE(QFileInfo::exists(file));

  const auto second = rememberingWindow(file);

  TDisparityPage& page = DisparityPageOf(*second);
  // The page that was open is remembered too: 1 is the disparity page, while a window with no
  // usable settings opens at 0.
  EXPECT_EQ(1, second->PageControl1->currentIndex());
  EXPECT_EQ(QSize(1100, 600), second->size());
  // The radius is 0 although 3 was typed, because it belongs to the first page.
  const engine::MatchParams expected{.radius = 0, .minDisparity = -5, .maxDisparity = 40, .uniquenessPercent = 20,
                                     .leftRightTolerance = 3, .subpixel = true, .cost = engine::CostKind::Census,
                                     .censusRadius = 3, .aggregation = engine::Aggregation::Sgm4, .p1 = 7, .p2 = 900};
  EXPECT_EQ(expected, page.Options->Params());
  // The box holds an optional value, so this also checks that it shows the number and was not left
  // empty.
  EXPECT_EQ(std::optional<int>(7), page.Options->P1Box->Value());
  EXPECT_EQ(std::optional<int>(900), page.Options->P2Box->Value());
  EXPECT_EQ(1, page.Options->CostBox->ItemIndex());
  EXPECT_EQ(3, page.Options->CensusRadiusBox->Value());
  EXPECT_EQ(3, page.Options->LeftRightBox->Value());
  EXPECT_TRUE(page.Options->LiveCheck->Checked());
  EXPECT_EQ(2, page.Map->HolesBox->ItemIndex());
  EXPECT_EQ(2, page.Map->MapKindBox->ItemIndex());
  EXPECT_EQ(256, page.Map->TruthScaleBox->Value());
  EXPECT_EQ(QFileInfo(left).absolutePath(), second->OpenDialog1->InitialDir());
  EXPECT_EQ(folders.scenes, page.Scene->SceneDialog->InitialDir());
  EXPECT_EQ(folders.truth, page.Map->TruthDialog->InitialDir());
  EXPECT_EQ(folders.calibration, page.Scene->CalibrationDialog->InitialDir());
  EXPECT_EQ(folders.saving, page.Map->SaveDialog->InitialDir());
  EXPECT_EQ(folders.clouds, page.Map->CloudDialog->InitialDir());
  // The first page opens as it always does.
  EXPECT_EQ(QString("0"), second->CSpinEdit1->Text());
  EXPECT_EQ(0, page.Options->RadiusBox->Value());
  EXPECT_EQ(QString("1"), second->Edit4->Text());
  EXPECT_EQ(QString("240"), second->Edit5->Text());
  // The folder of the left frame is remembered, but the frame itself is not loaded again.
  EXPECT_EQ(QString(), second->Label17->Caption());
}

// The method is restored as one value, whatever order its fields come in: the penalties stay as
// stored even when the cost and aggregation are read after them. Restored is not "set by hand":
// a calib.txt beside a left frame still sets the range.
TEST(Settings, TheMethodIsRestoredWholeAndItsRangeIsNotSetByHand) {
  QTemporaryDir dir;
  const QString file = dir.filePath("stereoprobe.conf");
  {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The penalties stand before the cost and the aggregation on purpose. Keys left out, such as
    // minDisparity, keep their defaults, so the expected value below names only what is stored
    // here.
    out.write("[method]\np2=500\np1=9\nmaxDisparity=40\naggregation=sgm8\ncost=census\ncensusRadius=1\n");
  }
  testing::TempDir frames;
  const std::string scene = frames.path("scene");
  samples::writeSceneFolder(scene, {.width = 64, .height = 48, .maxDisparity = 8});

  const auto form = rememberingWindow(file);
  TDisparityPage& page = DisparityPageOf(*form);
  // Taken before the frame is loaded, because the calib.txt beside it replaces the restored
  // maximum of 40 with 8.
  const engine::MatchParams restored = page.Options->Params();
  loadThroughDialog(*form, Side::Left, QString::fromStdString(scene + "/im0.png"));

  EXPECT_EQ((engine::MatchParams{.radius = 0, .maxDisparity = 40, .cost = engine::CostKind::Census, .censusRadius = 1,
                                 .aggregation = engine::Aggregation::Sgm8, .p1 = 9, .p2 = 500}),
            restored);
  EXPECT_EQ(8, page.Options->MaxDisparityBox->Value());
  EXPECT_FALSE(page.Options->RangeSetByHand());
}

// A file that is not ours, or ours with values no control can take, never stops the window:
// each unreadable value leaves its control at its default.
TEST(Settings, ABrokenOrForeignFileOpensTheDefaults) {
  // The wrong values fail in different ways: text where a number belongs, numbers out of range and
  // words that name no method.
  struct Case {
    const char* name;
    // A byte array carries its length, which the binary case needs: its 16 bytes start with a
    // zero, and a plain C string would end there and repeat the empty case.
    QByteArray content;
  } const kCases[] = {
      {"binary", QByteArray("\x00\xff\xfe\x01[[[\x80\x81 = = \n\x00", 16)},
      {"wrong values",
       "[window]\nplacement=not a geometry\npage=7\n"
       "[disparity]\nholes=12\nview=-3\n"
       "[method]\nminDisparity=abc\nmaxDisparity=99999\nuniqueness=x\nsubpixel=-1\ncost=sum\naggregation=7\n"},
      {"empty", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString file = dir.filePath("stereoprobe.conf");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(c.content);
    // Closing writes out what QFile still buffers, so the window reads the whole content.
    out.close();

    const auto form = rememberingWindow(file);

    TDisparityPage& page = DisparityPageOf(*form);
    EXPECT_EQ(0, form->PageControl1->currentIndex());
    EXPECT_EQ(QSize(1016, 559), form->size());
    EXPECT_EQ(0, page.Options->MinDisparityBox->Value());
    // 99999 is dropped and not cut down to the largest value the box takes, so the default of 63
    // stays.
    EXPECT_EQ(63, page.Options->MaxDisparityBox->Value());
    EXPECT_FALSE(page.Options->UniquenessCheck->Checked());
    EXPECT_FALSE(page.Options->SubpixelCheck->Checked());
    // An index past the end of the list, 12, or below zero, -3, leaves the first item chosen.
    EXPECT_EQ(0, page.Map->HolesBox->ItemIndex());
    EXPECT_EQ(0, page.Map->MapKindBox->ItemIndex());
  }
}

// The program's own settings live under $XDG_CONFIG_HOME/stereoprobe; --reset-settings empties
// them at the start (the window then runs on until closed).
TEST(Settings, ResetSettingsClearsTheUsersFileAtTheStart) {
  QTemporaryDir config;
  const QString file = config.filePath("stereoprobe/stereoprobe.conf");
  {
    // QSettings writes its changes when it is destroyed, so the block has to end before the file
    // is looked for.
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue("disparity/maximum", 40);
  }
  ASSERT_TRUE(QFileInfo::exists(file));
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Points the program at the temporary folder, so the settings of whoever runs the tests stay
  // untouched; the offscreen platform lets it run without a display.
  environment.insert("XDG_CONFIG_HOME", config.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  program.setProcessEnvironment(environment);

  program.start(STEREOPROBE_EXE, {"--reset-settings"});

  // Clearing is seen by the file's disappearance. This is an EXPECT so that a failure still
  // reaches the lines that stop the program.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(file); }, kProgramMilliseconds));
  program.kill();
  // The process has to be gone before its QProcess object and the temporary folder are destroyed.
  program.waitForFinished();
}

}  // namespace
}  // namespace stereoprobe::gui
