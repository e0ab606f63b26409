/*
 * Turns a test's wishes, such as a pixel to aim at or a value to enter, into clicks and keys on
 * the real window, and computes the expected answers beside it. StudyWindow writes a pair to its
 * directory, loads it through the dialogs and then reads the same files into a StudyPair. Tests
 * act on the window and compare it with costs, curves, tables or maps derived from that second
 * pair. Aiming needs a loaded pair, because the frame height and the scale come from the window's
 * own state.
 */
#include "tests/gui/page_driver.h"

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <cmath>

#include "core/frame_reader.h"
#include "core/map_view.h"
#include "core/shift_table.h"
#include "engine/pair_view.h"
#include "io/frame_decoder.h"
#include "engine/snapshot.h"
#include "tests/gui/window_driver.h"

namespace stereoprobe::gui {

namespace {

constexpr int kBuildMilliseconds = 60000;

// The rectangle is in the tab bar's coordinates, so the tab bar gets the click. Callers look the
// index up by sheet, which keeps them independent of the tab order.
void clickTab(TForm1& form, int index) {
  QTabBar* tabs = form.PageControl1->tabBar();
  clickOn(tabs, tabs->tabRect(index).center());
}

}  // namespace

TDisparityPage& showDisparityPage(TForm1& form) {
  clickTab(form, form.PageControl1->indexOf(DisparityPageOf(form).Sheet));
  return DisparityPageOf(form);
}

TCloudPage& showCloudPage(TForm1& form) {
  clickTab(form, form.PageControl1->indexOf(CloudPageOf(form).Sheet));
  return CloudPageOf(form);
}

void showFirstPage(TForm1& form) { clickTab(form, form.PageControl1->indexOf(form.TabSheet1)); }

void loadPair(TForm1& form, const testing::TempDir& dir, const samples::Image& left,
              const samples::Image& right) {
  loadThroughDialog(form, Side::Left, QString::fromStdString(dir.writeBmp("left.bmp", left)));
  loadThroughDialog(form, Side::Right, QString::fromStdString(dir.writeBmp("right.bmp", right)));
}

// Pixel X counts from 1 at the left and Y from the bottom, hence the half-pixel terms. Pixel (32,
// 24) at scale 10 in a frame 48 high gives x = 31.5 * 10 = 315 and y = 24.5 * 10 = 245. floor
// rounds down for points outside the frame too, where a bare cast would round towards zero.
QPoint pointOfPixel(FramePoint pixel, float scale, int32_t frameHeight) {
  return {static_cast<int>(std::floor((pixel.x - 0.5) * scale)),
          static_cast<int>(std::floor((frameHeight - pixel.y + 0.5) * scale))};
}

void pressKey(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus != nullptr ? focus : &form, key, modifiers);
}

void typeValue(TSpinEdit* box, int32_t value) {
  clickCentre(box);
  // Selecting the old text makes the digits replace it instead of being inserted into it.
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, QString::number(value));
  QTest::keyClick(box, Qt::Key_Return);
}

bool buildMap(TDisparityPage& page) {
  clickCentre(page.Map->BuildButton);
  // A disabled Cancel button counts as the end, however the build ended. This relies on the button
  // being enabled by the time the click returns, or the wait would succeed at once.
  return QTest::qWaitFor([&] { return !page.Map->CancelButton->isEnabled(); }, kBuildMilliseconds);
}

StudyPair::StudyPair() : m_pair(allocateZeroedPair()) { initialisePair(*m_pair); }

void StudyPair::load(const std::string& path, Side side) { io::loadFrameFile(path, *m_pair, side); }

int32_t StudyPair::cost(FramePoint left, int32_t disparity, int32_t radius) const {
  const ShiftTable table =
      compareNeighbourhoods(*m_pair, left, {left.x - disparity, left.y}, radius);
  // The middle cell stands for no extra shift between the two aims. For (32, 24) and disparity 3
  // the right aim is (29, 24).
  return table[kShiftLimit][kShiftLimit];
}

std::vector<int32_t> StudyPair::curve(FramePoint left, int32_t radius, int32_t minDisparity,
                                      int32_t maxDisparity) const {
  std::vector<int32_t> costs;
  // Both ends are included: 0 to 7 gives eight costs, entry k belongs to minDisparity + k, and a
  // minimum above the maximum gives an empty list.
  for (int32_t d = minDisparity; d <= maxDisparity; ++d) costs.push_back(cost(left, d, radius));
  return costs;
}

engine::DisparityResult engineMap(const StudyPair& pair, const engine::MatchParams& params) {
  engine::Extras extras;
  extras.winnerCosts = true;
  extras.peakRatios = true;
  extras.winners = true;
  engine::Outcome outcome = engine::computeDisparity(
      engine::StereoSnapshot::take(engine::sampleViewOf(pair.pair(), Side::Left),
                                   engine::sampleViewOf(pair.pair(), Side::Right)),
      params, extras, {}, nullptr);
  // Throws std::bad_variant_access if the outcome holds something other than a result, so a test
  // cannot go on with an empty map.
  return std::get<engine::DisparityResult>(std::move(outcome));
}

void chooseItem(TComboBox* box, int index) {
  box->setFocus();
  // Home makes the count independent of the present choice: index 2 is Home, Down, Down, passing
  // over item 1 on the way.
  QTest::keyClick(box, Qt::Key_Home);
  for (int k = 0; k < index; ++k) QTest::keyClick(box, Qt::Key_Down);
}

QPoint mapPointOf(TForm1& form, FramePoint pixel) {
  const TStereoPair& pair = form.StereoPair();
  const QSize box = DisparityPageOf(form).Map->MapBox->contentsRect().size();
  return pointOfPixel(pixel, fitScale(pair.FrameWidth, pair.FrameHeight, box.width(), box.height()), pair.FrameHeight);
}

samples::StereoImages fixturePair() {
  samples::RandomDotLayout layout;
  layout.width = kFixtureWidth;
  layout.height = kFixtureHeight;
  // A centred square of 16 leaves 24 columns and 16 rows before it, which gives the X 25..40 and Y
  // 17..32 that the header states; change them together.
  layout.squareSize = 16;
  return samples::randomDotPair(layout);
}

StudyWindow::StudyWindow() : StudyWindow(fixturePair()) {}

StudyWindow::StudyWindow(const samples::StereoImages& pair) : form(showWindow()) {
  loadPair(*form, dir, pair.left, pair.right);
  // The offscreen platform does not give the activation back when a dialog closes, as a
  // desktop does; keys go to the active window only.
  form->activateWindow();
  [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(form.get());
  // These are the files the window has just loaded, so loadPair must run first and its file names
  // must match.
  expected.load(dir.path("left.bmp"), Side::Left);
  expected.load(dir.path("right.bmp"), Side::Right);
}

void StudyWindow::aim(Side side, FramePoint pixel) {
  TImage* image = side == Side::Left ? form->Image1 : form->Image2;
  aimAt(image, pointOfPixel(pixel, scaleOf(form->StereoPair(), side), form->StereoPair().FrameHeight));
}

FramePoint StudyWindow::aimOf(Side side) const {
  if (side == Side::Left) return {StrToInt(form->Edit4->Text()), StrToInt(form->Edit5->Text())};
  return {StrToInt(form->Edit8->Text()), StrToInt(form->Edit9->Text())};
}

QString StudyWindow::table(FramePoint left, FramePoint right, int32_t radius) const {
  return QString::fromStdString(
      shiftTableText(compareNeighbourhoods(expected.pair(), left, right, radius)));
}

std::map<QString, QString> placesAndTexts(TForm1& form) {
  std::map<QString, QString> state = snapshot(form);
  // Keeps what precedes the first " picture "; a value without that word stays whole.
  for (auto& [name, value] : state) value = value.section(" picture ", 0, 0);
  return state;
}

}  // namespace stereoprobe::gui
