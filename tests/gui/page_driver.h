#pragma once

#include <QPoint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cloud_page.h"
#include "app/disparity_page.h"
#include "app/unit1.h"
#include "core/stereo_pair.h"
#include "core/view_geometry.h"
#include "engine/disparity.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

// Drives the page "Диспаратность" of the real window as a user does, on top of the window
// driver: its tab is clicked, its buttons pressed, its map waited for.
namespace stereoprobe::gui {

// Clicks the tab of the page (or of the first page).
TDisparityPage& showDisparityPage(TForm1& form);
TCloudPage& showCloudPage(TForm1& form);
void showFirstPage(TForm1& form);

// Writes both frames as BMP files in `dir` and loads them through the load buttons.
void loadPair(TForm1& form, const testing::TempDir& dir, const samples::Image& left,
              const samples::Image& right);

// The point of an image control that a click must hit to aim at frame pixel `pixel`, for a
// view at `scale` (the middle of the pixel's square on the screen).
QPoint pointOfPixel(FramePoint pixel, float scale, int32_t frameHeight);

// A key pressed and released as the keyboard sends it: to the control that has the focus (the
// window itself when none has).
void pressKey(TForm1& form, Qt::Key key, Qt::KeyboardModifiers modifiers = {});

// Clicks into a spin box, selects its text, types the value and presses Enter.
void typeValue(TSpinEdit* box, int32_t value);

// Presses "build the map" and waits for the outcome; false when none came within a minute.
bool buildMap(TDisparityPage& page);

// 64 x 48 random dots at scale 10: the background matches one pixel to the left (d = 1), the
// square X 25..40, Y 17..32 three pixels to the left (d = 3). A pixel's square on the screen
// is 10 x 10, and at scroll 0 the views show X 1..48 and Y 18..48 beside their scroll bars.
inline constexpr int32_t kFixtureWidth = 64;
inline constexpr int32_t kFixtureHeight = 48;
inline constexpr FramePoint kInSquare{32, 24};
inline constexpr FramePoint kInBackground{10, 40};
samples::StereoImages fixturePair();

// The pair the window should hold, read by the I/O layer alone: costs by the table's own rule.
class StudyPair {
 public:
  StudyPair();
  void load(const std::string& path, Side side);
  const TStereoPair& pair() const { return *m_pair; }
  // C(x, y, d): the centre cell of the table for the left aim and the right aim (x - d, y).
  int32_t cost(FramePoint left, int32_t disparity, int32_t radius) const;
  std::vector<int32_t> curve(FramePoint left, int32_t radius, int32_t minDisparity,
                             int32_t maxDisparity) const;

 private:
  PairPtr m_pair;
};

// Chooses a list's item with the keyboard, as a user stepping through it would.
void chooseItem(TComboBox* box, int index);

// The map the window should show: the engine over the pair the core read, with the integer
// winners, their costs and peak ratios.
engine::DisparityResult engineMap(const StudyPair& pair, const engine::MatchParams& params);

// The point of the map image over frame pixel `pixel` as a new map shows it, fitted to its box.
QPoint mapPointOf(TForm1& form, FramePoint pixel);

// A new window holding a pair (the fixture pair unless told), and the same pair read by the
// core.
struct StudyWindow {
  testing::TempDir dir;
  std::unique_ptr<TForm1> form;
  StudyPair expected;

  StudyWindow();
  explicit StudyWindow(const samples::StereoImages& pair);

  // On the first page, as a user aims: the pointer over the pixel, then a click.
  void aim(Side side, FramePoint pixel);
  FramePoint aimOf(Side side) const;
  // The table the window should show for these aims.
  QString table(FramePoint left, FramePoint right, int32_t radius) const;
};

// The window's state by control name (see snapshot), each picture's identity left out: two
// windows load their glyphs and sights each for itself.
std::map<QString, QString> placesAndTexts(TForm1& form);

}  // namespace stereoprobe::gui
