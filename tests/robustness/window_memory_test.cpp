// The whole program's memory over many loads through the real window: the load buttons, the
// open-file dialog answered from inside its own event loop, the reader and the picture shown.
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/gui/window_driver.h"
#include "tests/support/resident_memory.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::gui {
namespace {

using stereoprobe::testing::residentBytes;
using stereoprobe::testing::underAddressSanitizer;

constexpr int32_t kLoads = 200;
constexpr int32_t kSettledAfter = 10;
// Bytes. Freed pictures go back to the allocator, which may keep some for the next load; a
// picture of 640 x 480 (1.2 MiB) kept per load would exceed this within 7 loads.
constexpr int64_t kAllowedGrowth = int64_t{8} << 20;
constexpr int64_t kResidentLimit = int64_t{200} << 20;  // bytes, two 2048 x 1536 frames shown




TEST(WindowMemory, TwoHundredLoadsThroughTheButtonsDoNotGrowResidentMemory) {
  const testing::TempDir folder;
  // Each file goes into the left and then the right side, the largest first, so by the tenth
  // load both sides have shown the largest picture and filled their arrays in full.
  const std::vector<QString> files = {
      QString::fromStdString(folder.writeBmp("largest.bmp", samples::randomDotImage(2048, 1536))),
      QString::fromStdString(folder.writeBmp("vga.bmp", samples::randomDotImage(640, 480))),
      QString::fromStdString(folder.writeBmp("odd.bmp", samples::randomDotImage(1023, 767))),
      QString::fromStdString(folder.writeBmp("one.bmp", samples::randomDotImage(1, 1))),
      QString::fromStdString(folder.writeBmp("almost.bmp", samples::randomDotImage(2047, 1535))),
  };
  const auto form = showWindow();
  int64_t settled = 0;
  int64_t withLargestPair = 0;

  for (int32_t load = 1; load <= kLoads; ++load) {
    const Side side = load % 2 == 1 ? Side::Left : Side::Right;
    loadThroughDialog(*form, side, files[(load - 1) / 2 % files.size()]);
    QCoreApplication::processEvents();  // the picture is painted, as the user sees it
    if (load == 2) withLargestPair = residentBytes();
    if (load == kSettledAfter) settled = residentBytes();
  }
  const int64_t last = residentBytes();

  EXPECT_EQ("2047 >< 1535", form->Label18->Caption().toStdString());
  ASSERT_GT(settled, 0);
  // Under AddressSanitizer its own bookkeeping grows by some 50 KiB a load (the ordinary build
  // stays flat to the page) and its shadow memory is no part of the program's own use: there the
  // 200 loads look for leaks and bad accesses, and the figures are checked in the ordinary build.
  if (!underAddressSanitizer()) {
    EXPECT_LE(last - settled, kAllowedGrowth) << "after load " << kSettledAfter << ": "
                                              << settled << " bytes, after load " << kLoads
                                              << ": " << last;
    EXPECT_LT(withLargestPair, kResidentLimit);
  }
  RecordProperty("residentAfterSecondLoad", std::to_string(withLargestPair));
  RecordProperty("residentAfterTenthLoad", std::to_string(settled));
  RecordProperty("residentAfterLastLoad", std::to_string(last));
}

}  // namespace
}  // namespace stereoprobe::gui
