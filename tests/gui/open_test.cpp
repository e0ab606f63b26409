/*
 * Loads pictures into the real window by drop and by dialog and checks what the window then shows.
 * Test frames are written to a temporary directory, handed to the window, and the outcome is read
 * from captions, edit boxes or a snapshot of the controls keyed by name; comparing snapshots from
 * before and after shows what a load left alone. Tables are compared with those of a pair loaded
 * apart from the window. Helpers that answer a modal box or dialog have to exist before the action
 * that opens it, because that action does not return until the box is closed.
 */
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>

#include "io/frame_decoder.h"
#include "tests/gui/refusal_texts.h"
#include "tests/gui/window_driver.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::gui {
namespace {

using testing::TempDir;

QString qs(const std::string& text) { return QString::fromStdString(text); }

// The points are in the coordinates of the image controls, not frame pixels. The table is read
// after the second aim, so it belongs to both.
QString aimedTable(TForm1& form, QPoint left, QPoint right) {
  aimAt(form.Image1, left);
  aimAt(form.Image2, right);
  return form.Label6->Caption();
}

// Reading the aim back from the boxes lets the expected table use the pixel the window really
// took, whatever its scale made of the click.
FramePoint aimOf(TEdit* x, TEdit* y) { return {StrToInt(x->Text()), StrToInt(y->Text())}; }

TEST(Drop, OneFileLoadsTheSideItIsDroppedOn) {
  const TempDir dir;
  const samples::StereoImages pair = dots(320, 240);
  const std::string right = writePng(dir.path("right.png"), pair.right);
  const auto form = showWindow();
  const auto before = snapshot(*form);

  ASSERT_TRUE(dropOn(form->Image2, {qs(right)}));

  EXPECT_EQ(qs(right), form->Edit1->Text());
  EXPECT_EQ(QString("320 >< 240"), form->Label18->Caption());
  // The left side's size label and picture must stay as they were, which shows that the drop
  // target decides the side for a single file.
  EXPECT_EQ(before.at("Label17"), snapshot(*form).at("Label17"));
  EXPECT_EQ(before.at("Image1"), snapshot(*form).at("Image1"));
  EXPECT_NE(before.at("Image2"), snapshot(*form).at("Image2"));
}

TEST(Drop, TwoFilesLoadTheFirstLeftAndTheSecondRightWhereverDropped) {
  const TempDir dir;
  const samples::StereoImages pair = dots(64, 48);
  const std::string left = dir.writeBmp("left.bmp", pair.left);
  const std::string right = writePng(dir.path("right.png"), pair.right);
  ExpectedPair expected;
  expected.load(qs(left), Side::Left);
  // The window gets the right frame as PNG and the expected pair gets it as BMP. Both are
  // lossless, so the tables must agree.
  expected.load(qs(dir.writeBmp("right.bmp", pair.right)), Side::Right);
  const auto form = showWindow();

  // Dropped on the right image with the left file first: if the target still decided, the sides
  // would come out swapped.
  ASSERT_TRUE(dropOn(form->Image2, {qs(left), qs(right)}));

  aimedTable(*form, {100, 80}, {80, 80});
  // Radius 1 makes the costs depend on neighbouring pixels too, so more of both frames is compared
  // than the aimed pixels.
  replaceRadiusText(*form, "1");

  EXPECT_EQ(qs(right), form->Edit1->Text());
  EXPECT_EQ(expected.table(aimOf(form->Edit4, form->Edit5), aimOf(form->Edit8, form->Edit9), 1),
            form->Label6->Caption());
}

// A folder cannot be chosen in the dialog (it opens it), but it can be dropped.
TEST(Drop, ARefusedFileShowsAnErrorBoxAndChangesNothingButTheNameBox) {
  const TempDir dir;
  // Cyrillic letters in the path also check that the name reaches the error text undamaged.
  const std::string folder = dir.path("кадры");
  std::filesystem::create_directory(folder);
  struct Case {
    const char* name;
    std::string path;
    LoadCause cause;  // which text of the table the box shows
  } const kCases[] = {
      {"not a picture", dir.write("заметки о паре.txt", {'n', 'o', 't', 'e', 's'}),
       LoadCause::NotAPicture},
      {"a folder", folder, LoadCause::IsDirectory},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new window for each case keeps the name box of one refusal out of the next comparison.
    const auto form = showWindow();
    const auto before = snapshot(*form);
    ErrorBox box;

    ASSERT_TRUE(dropOn(form->Image1, {qs(c.path)}));

    ASSERT_TRUE(box.answered());
    EXPECT_EQ(QString("Изучение алгоритма \"Тенвик\""), box.title());
    EXPECT_EQ(refusalText(c.cause, qs(c.path)), box.text());
    EXPECT_EQ(std::vector<QString>{"Edit1"}, changedBetween(before, snapshot(*form)));
  }
}

TEST(SizeLabels, TurnRedWhileTheTwoFramesLoadedLastDifferInSize) {
  const TempDir dir;
  const QString large = qs(dir.writeBmp("large.bmp", dots(640, 480).left));
  const QString small = qs(dir.writeBmp("small.bmp", dots(320, 240).right));
  const QString other = qs(dir.writeBmp("other.bmp", dots(640, 480).right));
  // The colour is copied from a temporary window that is destroyed at the end of this statement,
  // so it cannot be affected by the loads below.
  const QColor normal = showWindow()->Label17->FontColor();
  const auto form = showWindow();

  loadThroughDialog(*form, Side::Left, large);
  // Colours and texts are stored between the loads because the next load may change them.
  const QColor oneSide = form->Label17->FontColor();
  loadThroughDialog(*form, Side::Right, small);
  const QColor differ17 = form->Label17->FontColor();
  const QColor differ18 = form->Label18->FontColor();
  const QString texts = form->Label17->Caption() + " | " + form->Label18->Caption();
  loadThroughDialog(*form, Side::Right, other);

  EXPECT_EQ(normal, oneSide);
  EXPECT_NE(normal, differ17);
  EXPECT_EQ(differ17, differ18);
  EXPECT_EQ(QColor(0xC0, 0, 0), differ17);
  EXPECT_EQ(QString("640 >< 480 | 320 >< 240"), texts);
  // The left label was red and its frame was not loaded again, so the right load has to reset both
  // labels.
  EXPECT_EQ(normal, form->Label17->FontColor());
  EXPECT_EQ(normal, form->Label18->FontColor());
}

TEST(Accessibility, EveryLabelIsAnnouncedAsALabelByItsCaption) {
  const auto form = showWindow();
  // Gives Label6 a table with several columns, so the loop also meets a caption with tabs; the
  // last line confirms it.
  replaceRadiusText(*form, "1");

  for (TLabel* label : form->findChildren<TLabel*>()) {
    SCOPED_TRACE(label->objectName().toStdString());
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(nullptr, announced);
    EXPECT_EQ(QAccessible::StaticText, announced->role());
    EXPECT_EQ(label->Caption(), announced->text(QAccessible::Name));
  }
  EXPECT_TRUE(form->Label6->Caption().contains("\t"));
}

// Reads the open-file dialog's filters and cancels it.
class DialogFilters : public ModalAnswer {
 public:
  DialogFilters() {
    // The lambda keeps a pointer to this object, which therefore has to stay in place while it
    // listens. Returning false passes over a modal widget that is not a file dialog.
    listen([this](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      if (dialog == nullptr) return false;
      // The filters are copied out before reject() closes the dialog, after which it may no longer
      // exist.
      m_filters = dialog->nameFilters();
      m_selected = dialog->selectedNameFilter();
      dialog->reject();
      return true;
    });
  }
  QStringList m_filters;
  QString m_selected;
};

TEST(OpenDialog, OffersEveryReadablePictureTypeFirstAndEveryFileSecond) {
  const auto form = showWindow();
  const DialogFilters dialog;

  clickCentre(form->Button1);

  ASSERT_TRUE(dialog.answered());
  ASSERT_EQ(2, dialog.m_filters.size());
  EXPECT_EQ(dialog.m_filters[0], dialog.m_selected);
  EXPECT_EQ("Изображения (" + qs(io::pictureNamePatterns()) + ")", dialog.m_filters[0]);
  for (const char* pattern : {"*.bmp", "*.png", "*.jpg", "*.jpeg", "*.ppm", "*.tif", "*.webp"}) {
    // A space or a bracket must follow the pattern, so "*.tif" is not found merely because
    // "*.tiff" is listed.
    EXPECT_TRUE(dialog.m_filters[0].contains(QString(pattern) + " ") ||
                dialog.m_filters[0].contains(QString(pattern) + ")"))
        << pattern;
  }
  EXPECT_EQ(QString("Все файлы (*)"), dialog.m_filters[1]);
  EXPECT_EQ(QString("Загрузите до 2048 >< 1536 .bmp"), form->Label1->Caption());
}

}  // namespace
}  // namespace stereoprobe::gui
