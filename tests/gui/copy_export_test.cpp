// Numbers and pictures out of the window: Ctrl+C on the tables and the curve puts what a
// spreadsheet pastes on the clipboard; the context menu of the plots and the map copies them
// and saves them as PNG or SVG.

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMimeData>
#include <QSvgRenderer>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

#include "core/shift_table.h"
#include "core/study_text.h"
#include "tests/gui/page_driver.h"
#include "tests/gui/window_driver.h"
#include "tools/samples/scene_folder.h"

namespace stereoprobe::gui {
namespace {

QString clipboardText() { return QApplication::clipboard()->text(); }

void copyFrom(QWidget* control) {
  clickCentre(control);
  QTest::keyClick(control, Qt::Key_C, Qt::ControlModifier);
}

TEST(Copy, CtrlCOnEitherTableCopiesItsNumbersAsTabSeparatedLines) {
  StudyWindow study;
  study.aim(Side::Left, kInSquare);
  study.aim(Side::Right, {29, 24});
  replaceRadiusText(*study.form, "2");
  const std::string expected =
      tableTabSeparated(compareNeighbourhoods(study.expected.pair(), kInSquare, {29, 24}, 2));
  QApplication::clipboard()->clear();

  copyFrom(study.form->Label6);

  EXPECT_EQ(QString::fromStdString(expected), clipboardText());
  EXPECT_EQ(study.form->Label6, QApplication::focusWidget());

  TDisparityPage& page = showDisparityPage(*study.form);
  QApplication::clipboard()->clear();
  copyFrom(page.Row->HeatTable);
  EXPECT_EQ(QString::fromStdString(expected), clipboardText());
}

TEST(Copy, CtrlCOnTheCurveCopiesOneDisparityAndCostALine) {
  StudyWindow study;
  study.aim(Side::Left, kInBackground);
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MinDisparityBox, -2);
  typeValue(page.Options->MaxDisparityBox, 5);
  const std::vector<int32_t> curve = study.expected.curve(kInBackground, 1, -2, 5);

  QApplication::clipboard()->clear();

  // A click on the curve also aims the right frame; the copy is of the curve it shows.
  copyFrom(page.Row->CurveChart);

  EXPECT_EQ(page.Row->CurveChart, QApplication::focusWidget());
  EXPECT_EQ(QString::fromStdString(curveTabSeparated(-2, curve)), clipboardText());
}

TEST(Export, TheCurvesMenuCopiesItAndSavesItAsPngAndSvg) {
  StudyWindow study;
  study.aim(Side::Left, kInSquare);
  TDisparityPage& page = showDisparityPage(*study.form);
  TChart* curve = page.Row->CurveChart;
  const QString png = QString::fromStdString(study.dir.path("curve.png"));
  const QString svg = QString::fromStdString(study.dir.path("curve.svg"));
  QApplication::clipboard()->clear();

  chooseInContextMenu(curve, "Копировать");
  {
    FileChoice choice(png);
    chooseInContextMenu(curve, "Сохранить как PNG…");
  }
  {
    FileChoice choice(svg);
    chooseInContextMenu(curve, "Сохранить как SVG…");
  }

  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(nullptr, copied);
  EXPECT_EQ(curve->size(), qvariant_cast<QImage>(copied->imageData()).size());
  EXPECT_EQ(QString::fromStdString(curveTabSeparated(0, study.expected.curve(kInSquare, 0, 0, 63))), copied->text());
  // Both pictures are what the screen shows: the widget's own grab, drawn by its paint event.
  const QImage screen = curve->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage written(png);
  EXPECT_EQ(screen, written.convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(screen, qvariant_cast<QImage>(copied->imageData()).convertToFormat(QImage::Format_RGB32));
  QSvgRenderer drawing(svg);
  EXPECT_TRUE(drawing.isValid());
  EXPECT_EQ(QRect(QPoint(0, 0), curve->size()), drawing.viewBox());
  // Drawn by the same code as the screen: the series as one line through its 64 points, not
  // one embedded picture.
  QFile text(svg);
  ASSERT_TRUE(text.open(QIODevice::ReadOnly));
  const QString content = QString::fromUtf8(text.readAll());
  qsizetype longest = 0;
  const QRegularExpression polyline("<polyline[^>]*points=\"([^\"]*)\"");
  for (auto match = polyline.globalMatch(content); match.hasNext();) {
    longest = std::max(longest, match.next().captured(1).split(' ', Qt::SkipEmptyParts).size());
  }
  EXPECT_EQ(64, longest);
  EXPECT_FALSE(content.contains("<image"));
}

TEST(Export, TheMapsMenuSavesTheMapAtOnePixelPerFramePixel) {
  StudyWindow study;
  replaceRadiusText(*study.form, "1");
  TDisparityPage& page = showDisparityPage(*study.form);
  typeValue(page.Options->MaxDisparityBox, 7);
  ASSERT_TRUE(buildMap(page));
  const QString png = QString::fromStdString(study.dir.path("map"));

  {
    FileChoice choice(png);
    chooseInContextMenu(page.Map->MapImage, "Сохранить как PNG…");
  }

  const QImage written(png + ".png");
  EXPECT_EQ(page.Map->MapImage->Picture().convertToFormat(QImage::Format_RGB32),
            written.convertToFormat(QImage::Format_RGB32));
}

// A place that cannot be written (a folder that is not there) is an error box naming the file,
// and nothing is written, for every way out of the page.
TEST(Export, APlaceThatCannotBeWrittenIsAnErrorBoxNamingTheFile) {
  const testing::TempDir dir;
  const std::string scene = dir.path("scene");
  samples::writeSceneFolder(scene, {.width = 64, .height = 48, .maxDisparity = 8});
  StudyWindow study;
  TDisparityPage& page = showDisparityPage(*study.form);
  {
    FileChoice choice(QString::fromStdString(scene));
    clickCentre(page.Scene->OpenSceneButton);
  }
  ASSERT_TRUE(buildMap(page));
  struct Case {
    const char* name;
    const char* file;
    std::function<void()> save;
  } const kCases[] = {
      {"the map", "map.pfm", [&] { clickCentre(page.Map->SaveButton); }},
      {"the point cloud", "cloud.ply", [&] { clickCentre(page.Map->SaveCloudButton); }},
      {"the curve as PNG", "curve.png", [&] { chooseInContextMenu(page.Row->CurveChart, "Сохранить как PNG…"); }},
      {"the slice as SVG", "slice.svg", [&] { chooseInContextMenu(page.Row->SliceView, "Сохранить как SVG…"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString path = QString::fromStdString(dir.path("missing")) + "/" + c.file;
    ErrorBox box;
    {
      FileChoice choice(path);
      c.save();
    }

    ASSERT_TRUE(box.answered());
    EXPECT_TRUE(box.text().contains(c.file)) << box.text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.path("missing"))));
  }
}

}  // namespace
}  // namespace stereoprobe::gui
