#include <QTest>
#include <gtest/gtest.h>

#include <QBuffer>

#include "app/load_messages.h"
#include "tests/gui/refusal_texts.h"
#include "tests/gui/window_driver.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::gui {
namespace {

using samples::BmpFields;
using samples::Image;
using testing::TempDir;

QString qs(const std::string& text) { return QString::fromStdString(text); }

QRect placeOf(const TControl& control) {
  return {control.Left(), control.Top(), control.Width(), control.Height()};
}

QPoint scrollOf(TScrollBox* box) {
  return {box->HorzScrollBar()->Position(), box->VertScrollBar()->Position()};
}

std::vector<uint8_t> pngBytes(const Image& picture) {
  QImage image(picture.width(), picture.height(), QImage::Format_RGB888);
  for (int32_t y = 0; y < picture.height(); ++y) {
    for (int32_t x = 0; x < picture.width(); ++x) {
      const samples::Rgb dot = picture.at(x, y);
      image.setPixel(x, picture.height() - 1 - y, qRgb(dot.red, dot.green, dot.blue));
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {bytes.begin(), bytes.end()};
}

// The common 24-bit header with the fields that `change` sets.
BmpFields fieldsWith(const std::function<void(BmpFields&)>& change) {
  BmpFields fields;
  change(fields);
  return fields;
}

BmpFields widthField(int32_t width) {
  return fieldsWith([width](BmpFields& f) {
    f.overrideWidth = true;
    f.widthField = width;
  });
}

BmpFields heightField(int32_t height) {
  return fieldsWith([height](BmpFields& f) {
    f.overrideHeight = true;
    f.heightField = height;
  });
}

class Cancel : public ModalAnswer {
 public:
  Cancel() {
    listen([](QWidget* modal) {
      modal->close();
      return true;
    });
  }
};

TEST(Load, ShowsEachSide640WideAndKeepsTheOtherSideAsItsOwnLoadLeftIt) {
  const TempDir dir;
  const QString left = qs(dir.writeBmp("left.bmp", dots(640, 480).left));
  const QString right = qs(dir.writeBmp("right.bmp", dots(352, 288).right));
  const auto form = showWindow();

  loadThroughDialog(*form, Side::Left, left);
  form->ScrollBox1->HorzScrollBar()->SetPosition(100);
  form->ScrollBox1->VertScrollBar()->SetPosition(80);
  loadThroughDialog(*form, Side::Right, right);

  EXPECT_EQ(right, form->Edit1->Text());
  EXPECT_EQ(QString("640 >< 480"), form->Label17->Caption());
  EXPECT_EQ(QRect(0, 0, 640, 480).translated(-100, -80), placeOf(*form->Image1));
  EXPECT_EQ(QPoint(100, 80), scrollOf(form->ScrollBox1));
  EXPECT_EQ(QString("480"), form->Edit5->Text());
  EXPECT_EQ(QString("352 >< 288"), form->Label18->Caption());
  EXPECT_EQ(QRect(0, 0, 640, 523), placeOf(*form->Image2));
  EXPECT_EQ(QSize(352, 288), form->Image2->Picture().size());
  EXPECT_EQ(QPoint(0, 0), scrollOf(form->ScrollBox2));
  EXPECT_EQ(QRect(-7, -7, 17, 17), placeOf(*form->Image4));
  EXPECT_EQ(QString("1"), form->Edit8->Text());
  EXPECT_EQ(QString("288"), form->Edit9->Text());
  EXPECT_EQ(QString(""), form->Label6->Caption());
}

TEST(Load, ResetsAnAimedAndScrolledViewWithoutRebuildingTheTable) {
  const TempDir dir;
  const QString first = qs(dir.writeBmp("first.bmp", dots(640, 480).left));
  const QString second = qs(dir.writeBmp("second.bmp", dots(800, 600).left));
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, first);
  aimAt(form->Image1, {320, 240});
  const QString table = form->Label6->Caption();
  ASSERT_EQ(QPoint(80, 61), scrollOf(form->ScrollBox1));

  loadThroughDialog(*form, Side::Left, second);

  EXPECT_EQ(QString("800 >< 600"), form->Label17->Caption());
  EXPECT_EQ(QRect(0, 0, 640, 480), placeOf(*form->Image1));
  EXPECT_EQ(QPoint(0, 0), scrollOf(form->ScrollBox1));
  EXPECT_EQ(QRect(-7, -7, 17, 17), placeOf(*form->Image3));
  EXPECT_EQ(QString("1"), form->Edit4->Text());
  EXPECT_EQ(QString("600"), form->Edit5->Text());
  EXPECT_EQ(table, form->Label6->Caption());
}

TEST(Load, CancellingTheDialogChangesNothing) {
  const auto form = showWindow();
  const auto before = snapshot(*form);

  {
    Cancel cancel;
    clickCentre(form->Button1);
    ASSERT_TRUE(cancel.answered());
  }

  EXPECT_EQ(std::vector<QString>{}, changedBetween(before, snapshot(*form)));
}

// Files no reader can take, and names that cannot be opened: an error box says why in the
// window's language, naming the file, and nothing but the file name box changes.
TEST(Load, RefusesWhatItCannotReadWithAnErrorBoxAndChangesOnlyTheNameBox) {
  const TempDir dir;
  const Image picture = dots(64, 48).left;
  std::vector<uint8_t> cutPng = pngBytes(picture);
  cutPng.resize(cutPng.size() / 2);
  struct Case {
    const char* name;
    std::string path;
    LoadCause cause;  // which text of the table the box shows
  } const kCases[] = {
      {"missing", dir.path("missing.bmp"), LoadCause::NotFound},
      {"zero width", dir.writeBmp("zero_width.bmp", picture, widthField(0)), LoadCause::BadSize},
      {"not a picture", dir.write("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'}), LoadCause::NotAPicture},
      {"header only", dir.write("short.bmp", {'B', 'M', 0, 0}), LoadCause::CutOffHeader},
      {"cut-off PNG", dir.write("cut off.png", cutPng), LoadCause::Damaged},
      {"empty", dir.write("empty.png", {}), LoadCause::NotAPicture},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto form = showWindow();
    const auto before = snapshot(*form);
    ErrorBox box;

    loadThroughDialog(*form, Side::Left, qs(c.path));

    ASSERT_TRUE(box.answered());
    EXPECT_EQ(QMessageBox::Critical, box.icon());
    EXPECT_EQ(refusalText(c.cause, qs(c.path)), box.text());
    EXPECT_EQ(std::vector<QString>{"Edit1"}, changedBetween(before, snapshot(*form)));
    EXPECT_EQ(qs(c.path), form->Edit1->Text());
  }
}

// Every refusal the window can phrase, against its text written out in the table: the files
// above reach some of them, the others (no permission when run as root, a failing read, too
// large a frame, which the window refuses silently, the exact reader's refusals that Qt then
// reads after all) are phrased here from their verdicts.
TEST(Load, EveryRefusalReadsAsTheTableWritesIt) {
  const QString file = "/home/оператор/кадры/левый 1.bmp";
  for (const RefusalText& row : kRefusalTexts) {
    SCOPED_TRACE(row.text);
    FrameVerdict verdict;
    verdict.status = LoadStatus::Unsupported;
    verdict.cause = row.cause;
    verdict.detail = row.detail;
    verdict.width = row.width;
    verdict.height = row.height;

    const QString text = RussianReason(verdict, file);

    EXPECT_EQ(QString::fromUtf8(row.text).replace("{file}", file), text);
  }
}

// The exact reader takes the samples but Qt cannot show the picture (its info header claims
// zero planes): showing its samples under the old picture would make a plainly wrong table.
TEST(Load, RefusesAPictureThatCannotBeShownBeforeTouchingTheSamples) {
  const TempDir dir;
  const std::string good = dir.writeBmp("good.bmp", dots(640, 480).left);
  std::vector<uint8_t> bytes = samples::encodeBmp(dots(320, 240).right);
  bytes[26] = 0;  // planes: Qt's BMP reader needs 1, the frame reader never looks
  const std::string broken = dir.write("broken.bmp", bytes);
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, qs(good));
  const auto before = snapshot(*form);
  ErrorBox box;

  loadThroughDialog(*form, Side::Left, qs(broken));

  ASSERT_TRUE(box.answered());
  EXPECT_EQ(QMessageBox::Critical, box.icon());
  EXPECT_EQ(refusalText(LoadCause::CannotShow, qs(broken)), box.text());
  EXPECT_EQ(std::vector<QString>{"Edit1"}, changedBetween(before, snapshot(*form)));
  aimAt(form->Image1, {300, 200});
  ExpectedPair expected;
  expected.load(qs(good), Side::Left);
  EXPECT_EQ(expected.table({StrToInt(form->Edit4->Text()), StrToInt(form->Edit5->Text())},
                           {1, 240}, 0),
            form->Label6->Caption());
}

// Too large a frame is refused silently (Label1 names the limits); the size label is rewritten
// with the size already stored.
TEST(Load, RefusesTooLargeAFrameSilentlyAndRewritesOnlyTheSizeLabel) {
  const TempDir dir;
  const Image small(4, 4);
  struct Case {
    const char* name;
    std::string path;
  } const kCases[] = {
      {"2049 wide", dir.writeBmp("wide.bmp", small, widthField(2049))},
      {"1537 high", dir.writeBmp("high.bmp", small, heightField(1537))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto form = showWindow();
    const auto before = snapshot(*form);
    ErrorBox box;

    loadThroughDialog(*form, Side::Right, qs(c.path));

    EXPECT_FALSE(box.answered());
    EXPECT_EQ(QString("320 >< 240"), form->Label18->Caption());
    EXPECT_EQ((std::vector<QString>{"Edit1", "Label18"}), changedBetween(before, snapshot(*form)));
  }
}

TEST(Load, TooLargeAfterAnAcceptedFrameShowsTheStoredSize) {
  const TempDir dir;
  const QString good = qs(dir.writeBmp("good.bmp", dots(640, 480).left));
  const QString tooWide = qs(dir.writeBmp("wide.bmp", Image(4, 4), widthField(2049)));
  const auto form = showWindow();
  loadThroughDialog(*form, Side::Left, good);

  loadThroughDialog(*form, Side::Right, tooWide);

  EXPECT_EQ(QString("640 >< 480"), form->Label18->Caption());
  EXPECT_EQ(QRect(0, 0, 490, 321), placeOf(*form->Image2));
  EXPECT_EQ(QString("240"), form->Edit9->Text());
}

}  // namespace
}  // namespace stereoprobe::gui
