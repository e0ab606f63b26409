/*
 * Checks the writers of disparity maps: the PFM and KITTI PNG encodings, the colour and error
 * pictures, and the way files reach the disk. The two encodings are tested on their stored values
 * and then by reading them back with decodeGroundTruth, so writer and reader must agree. Maps run
 * bottom row first while pictures have their top line first, which is why the expected positions
 * are flipped. The file tests look at what a folder holds afterwards, for single writes and for a
 * FileBatch that is staged first and then committed.
 */
#include "io/file_bytes.h"
#include "io/map_files.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "io/ground_truth.h"
#include "tests/support/temp_dir.h"

namespace stereoprobe::io {
namespace {

// In a map, infinity marks a pixel without an estimate; it comes back from the reader as NaN.
constexpr float kNone = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint32_t> bitsOf(const std::vector<float>& values) {
  std::vector<uint32_t> bits;
  for (const float v : values) bits.push_back(std::bit_cast<uint32_t>(std::isnan(v) ? kNaN : v));
  return bits;
}

// Every file in a folder, to see that nothing (no temporary) is left behind.
std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // The order of a directory iteration is unspecified, so callers sort the names before comparing
  // them.
  return names;
}

TEST(MapFiles, PfmIsLittleEndianGreyBottomRowFirstWithInfinityForNoEstimate) {
  const std::vector<float> map = {1.5f, kNone, -3, 0.25f, kNaN, 63};

  const std::vector<uint8_t> bytes = encodePfm(map, 3, 2);
  const TruthLoad back = decodeGroundTruth(bytes, "map.pfm");

  const std::string header = "Pf\n3 2\n-1.0\n";
  // The header takes 12 bytes and the six floats 24, so the file must be exactly 36 bytes long,
  // with nothing after the data.
  ASSERT_EQ(header.size() + 6 * 4, bytes.size());
  EXPECT_EQ(header, std::string(bytes.begin(), bytes.begin() + header.size()));
  // 1.5f is 0x3fc00000, stored low byte first; the second value, no estimate, is +inf.
  EXPECT_EQ((std::vector<uint8_t>{0, 0, 0xc0, 0x3f, 0, 0, 0x80, 0x7f}),
            std::vector<uint8_t>(bytes.begin() + header.size(), bytes.begin() + header.size() + 8));
  ASSERT_TRUE(back.loaded()) << back.reason;
  EXPECT_EQ(bitsOf({1.5f, kNaN, -3, 0.25f, kNaN, 63}), bitsOf(back.truth->disparity));
}

TEST(MapFiles, KittiPngHoldsRoundedSixteenthsOfTwoHundredFiftySixAndZeroForNone) {
  // The stored number is the disparity times 256, rounded and held within 1 to 65535, with 0 kept
  // for pixels without an estimate. So 1.5 gives 384, while 0.001 gives 0.256, which would round
  // to 0 and is lifted to 1.
  struct Case {
    float disparity;
    uint16_t stored;
  } const kCases[] = {
      {0, 1},           // a valid estimate of 0 must not read as "none"
      {0.001f, 1},
      {1.5f, 384},
      {63.998f, 16383},  // 16383.488 rounds down
      {63.999f, 16384},  // 16383.744 rounds up
      {255.996f, 65535},
      {300, 65535},      // outside the form: the nearer end
      {-2, 1},
      {kNone, 0},
      {kNaN, 0},
  };
  std::vector<float> map;
  for (const Case& c : kCases) map.push_back(c.disparity);

  // One row per case, so that the first case is the bottom row: the picture's last line.
  const QImage picture = kittiImage(map, 1, int32_t(map.size()));
  // An explicit scale of 1 turns off the division by 256 that 16-bit pictures get by default, so
  // the values read back are the stored numbers themselves.
  const TruthLoad back = decodeGroundTruth(encodePng(picture), "map.png", TruthOptions{1.0, std::nullopt});

  ASSERT_EQ(QImage::Format_Grayscale16, picture.format());
  ASSERT_TRUE(back.loaded()) << back.reason;
  for (size_t k = 0; k < map.size(); ++k) {
    SCOPED_TRACE(kCases[k].disparity);
    const int32_t line = int32_t(map.size() - 1 - k);
    EXPECT_EQ(kCases[k].stored, reinterpret_cast<const quint16*>(picture.constScanLine(line))[0]);
    const float expected = kCases[k].stored == 0 ? kNaN : float(kCases[k].stored);
    EXPECT_EQ(bitsOf({expected}), bitsOf({back.truth->disparity[k]}));
  }
}

TEST(MapFiles, ColourPictureRunsTurboOverTheRangeWithBlackForNone) {
  // Bottom row: dmin, the middle, dmax; top row: below and above the range, no estimate.
  const std::vector<float> map = {10, 20, 30, -5, 99, kNone};

  // Values outside 10 to 30 take the colour of the nearer end: -5 is drawn like 10 and 99 like 30.
  // Black is not one of the end colours, so a missing estimate stays distinct from both.
  const QImage picture = disparityColourImage(map, 3, 2, 10, 30);

  const QRgb blueEnd = qRgb(35, 23, 27);
  const QRgb redEnd = qRgb(144, 13, 0);
  EXPECT_EQ(blueEnd, picture.pixel(0, 1));
  EXPECT_EQ(qRgb(150, 250, 80), picture.pixel(1, 1));
  EXPECT_EQ(redEnd, picture.pixel(2, 1));
  EXPECT_EQ(blueEnd, picture.pixel(0, 0));
  EXPECT_EQ(redEnd, picture.pixel(1, 0));
  EXPECT_EQ(qRgb(0, 0, 0), picture.pixel(2, 0));
}

TEST(MapFiles, ErrorPictureClassesFollowTheKittiLogScale) {
  // The error is measured against the larger of 3 px and 5 % of the truth. An error of 2.9 at
  // truth 100 is 2.9 / 5 = 0.58 of the bound; 3.5 at truth 10 is 3.5 / 3, about 1.17, and so an
  // outlier; 0.18 at truth 50 is 0.06, just under 1/16 = 0.0625.
  struct Case {
    const char* name;
    float estimate;
    float truth;
    QRgb colour;
  } const kCases[] = {
      {"exact", 50, 50, qRgb(49, 54, 149)},
      {"just under 1/16 of the outlier bound", 50.18f, 50, qRgb(49, 54, 149)},
      {"relative part decides: 2.9 px at 100", 102.9f, 100, qRgb(224, 243, 248)},
      {"absolute part decides: 3.5 px at 10", 13.5f, 10, qRgb(254, 224, 144)},
      {"far off", 150, 50, qRgb(165, 0, 38)},
      {"truth 0: absolute part alone", 0.25f, 0, qRgb(69, 117, 180)},
      {"no estimate counts as far off", kNone, 20, qRgb(165, 0, 38)},
      {"unknown truth is black", 20, kNaN, qRgb(0, 0, 0)},
  };
  // With a single row, bottom-first and top-first order coincide, so case k is simply pixel (k,
  // 0).
  engine::GroundTruth truth{int32_t(std::size(kCases)), 1, {}};
  std::vector<float> map;
  for (const Case& c : kCases) {
    map.push_back(c.estimate);
    truth.disparity.push_back(c.truth);
  }

  const QImage picture = errorImage(map, truth);

  for (int32_t k = 0; k < truth.width; ++k) {
    SCOPED_TRACE(kCases[k].name);
    EXPECT_EQ(kCases[k].colour, picture.pixel(k, 0));
  }
}

TEST(MapFiles, WritesReplaceWholeFilesAndFailuresLeaveNothing) {
  testing::TempDir dir;
  const std::string existing = dir.write("map.pfm", {'o', 'l', 'd'});
  std::filesystem::create_directory(dir.path("folder"));
  const std::vector<float> map = {1, 2};

  const WriteVerdict replaced = writePfm(existing, map, 2, 1);
  // The missing parent folder is not created for the caller; the write fails with the system's
  // message.
  const WriteVerdict noFolder = writePfm(dir.path("missing/map.pfm"), map, 2, 1);
  const WriteVerdict ontoFolder = writePng(dir.path("folder"), kittiImage(map, 2, 1));

  EXPECT_TRUE(replaced.written()) << replaced.reason;
  EXPECT_EQ(bitsOf(map), bitsOf(loadGroundTruthFile(existing).truth.value().disparity));
  EXPECT_EQ("cannot write " + dir.path("missing/map.pfm") + ": No such file or directory",
            noFolder.reason);
  EXPECT_EQ(0u, ontoFolder.reason.find("cannot write " + dir.path("folder") + ": "));
  EXPECT_TRUE(std::filesystem::is_directory(dir.path("folder")));
  // An exact listing also catches a temporary file left behind by either failed write.
  std::vector<std::string> names = filesIn(dir.path(""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"folder", "map.pfm"}), names);
}

// All of a batch or none of it: a folder in the way of a later file keeps the earlier ones from
// appearing too (they used to be renamed into place before the folder was met).
TEST(MapFiles, ABatchWithAFolderInTheWayOfAnyFileWritesNone) {
  testing::TempDir dir;
  const std::string kept = dir.write("kept.pfm", {'o', 'l', 'd'});
  std::filesystem::create_directory(dir.path("later.png"));
  FileBatch batch;
  const std::vector<uint8_t> bytes{1, 2, 3};
  ASSERT_TRUE(batch.stage(dir.path("first.pfm"), bytes).written());
  ASSERT_TRUE(batch.stage(kept, bytes).written());
  // Staging succeeds even though a folder already has this name; the conflict is reported by
  // commit.
  ASSERT_TRUE(batch.stage(dir.path("later.png"), bytes).written());

  const WriteVerdict verdict = batch.commit();

  EXPECT_EQ("cannot write " + dir.path("later.png") + ": Is a directory", verdict.reason);
  std::vector<std::string> names = filesIn(dir.path(""));
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"kept.pfm", "later.png"}), names);
  // The old content must survive: kept.pfm was staged before the file that failed, so replacing
  // files one by one would have overwritten it.
  EXPECT_EQ((std::vector<uint8_t>{'o', 'l', 'd'}), readFileBytes(kept).bytes);
}

}  // namespace
}  // namespace stereoprobe::io
