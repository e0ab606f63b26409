// Refusals of the frame decoder: too large a size read from the header alone, damaged and
// foreign files, names that are no file, and a file Qt cannot show. Each names the file and
// changes nothing in the pair.
#include "io/frame_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/io/decoder_fixtures.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/picture_forms.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::io {
namespace {

using fixtures::differences;
using fixtures::fewColours;
using fixtures::freshPair;
using samples::Image;
using testing::TempDir;

constexpr int32_t kWidth = 21;
constexpr int32_t kHeight = 18;

// The size comes from the header, before any pixel is decoded: the PNGs hold no pixel data at
// all, so a decoding would fail as damaged instead of giving the size.
TEST(FrameDecoder, RefusesTooLargeAFrameFromItsHeaderAlone) {
  const Image wide(2049, 1);
  const Image tall(2, 1537);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    int32_t width;
    int32_t height;
    int32_t limit;
    std::string reason;
  } const kCases[] = {
      {"PNG claiming 60000 x 60000", samples::pngOverNoPixels(60000, 60000), 60000, 60000, 2048,
       "f: too large: width 60000 above 2048"},
      {"PNG claiming 2048 x 1537", samples::pngOverNoPixels(2048, 1537), 2048, 1537, 1536,
       "f: too large: height 1537 above 1536"},
      {"PNG claiming 1000000 x 1, libpng's own limit", samples::pngOverNoPixels(1000000, 1),
       1000000, 1, 2048, "f: too large: width 1000000 above 2048"},
      {"exact BMP 2049 x 1", samples::encodeBmp(wide), 2049, 1, 2048,
       "f: too large: width 2049 above 2048"},
      {"BMP V5 2049 x 1", samples::encodeBmpForm(wide, {.infoBytes = 124}), 2049, 1, 2048,
       "f: too large: width 2049 above 2048"},
      {"BMP V4 top-down 2 x 1537",
       samples::encodeBmpForm(tall, {.infoBytes = 108, .topDown = true}), 2, 1537, 1536,
       "f: too large: height 1537 above 1536"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PairPtr pair = freshPair();

    const DecodedFrame frame = decodeFrame(c.bytes, "f", *pair);

    EXPECT_EQ(LoadStatus::TooLarge, frame.verdict.status);
    EXPECT_EQ(LoadCause::TooLarge, frame.verdict.cause);
    EXPECT_EQ(c.limit, frame.verdict.detail);
    EXPECT_EQ(c.width, frame.verdict.width);
    EXPECT_EQ(c.height, frame.verdict.height);
    EXPECT_EQ(c.reason, frame.verdict.reason);
    EXPECT_TRUE(frame.picture.isNull());
  }
}

// The whole pair as bytes, to show that a refusal changed nothing in it.
std::vector<uint8_t> bytesOf(const TStereoPair& pair) {
  const auto* first = reinterpret_cast<const uint8_t*>(&pair);
  return {first, first + sizeof pair};
}

bool unchanged(const std::vector<uint8_t>& before, const TStereoPair& pair) {
  return std::memcmp(before.data(), &pair, sizeof pair) == 0;
}

// Damaged, empty and foreign files under a name with spaces and Cyrillic letters: each refused
// with one line naming the file, and nothing in the pair changes (it holds a frame on each side).
TEST(FrameDecoder, RefusesWhatItCannotDecodeWithAReasonNamingTheFileAndTouchesNothing) {
  const TempDir dir;
  const Image image = fewColours(kWidth, kHeight, 6);
  const QImage rgb = samples::toQImage(image);
  std::vector<uint8_t> png = samples::encodeWithQt(rgb, "png");
  const std::vector<uint8_t> pngHalf(png.begin(), png.begin() + png.size() / 2);
  std::vector<uint8_t> pngCorrupt = png;
  for (size_t k = 60; k < pngCorrupt.size() - 20; ++k) pngCorrupt[k] ^= 0x5a;
  const std::vector<uint8_t> jpeg = samples::encodeWithQt(rgb, "jpg");
  const std::vector<uint8_t> tiff = samples::encodeWithQt(rgb, "tiff");
  const std::vector<uint8_t> text = {'h', 'e', 'l', 'l', 'o', '\n'};
  const std::vector<uint8_t> bmp = samples::encodeBmp(image);
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    LoadCause cause;
    std::string problem;  // the reason after "NAME: "; empty where only its start is fixed
  } const kCases[] = {
      {"PNG cut in half", pngHalf, LoadCause::Damaged, ""},
      {"PNG with scrambled data", pngCorrupt, LoadCause::Damaged, ""},
      {"PNG header over no data", samples::pngOverNoPixels(kWidth, kHeight), LoadCause::Damaged,
       ""},
      {"JPEG cut inside its header", {jpeg.begin(), jpeg.begin() + 40}, LoadCause::Damaged, ""},
      {"TIFF cut after its first bytes", {tiff.begin(), tiff.begin() + 16}, LoadCause::Damaged,
       ""},
      {"empty", {}, LoadCause::NotAPicture, "the file is empty"},
      {"text", text, LoadCause::NotAPicture, "not a picture stereoprobe can read"},
      {"BMP of width 0",
       samples::encodeBmp(image, {.widthField = 0, .overrideWidth = true}), LoadCause::BadSize,
       "unsupported: width 0"},
      {"BMP cut inside its header", {bmp.begin(), bmp.begin() + 30}, LoadCause::CutOffHeader,
       "cut off: the file ends at byte 30, inside the 54-byte BMP header"},
  };
  PairPtr pair = freshPair();
  const std::string left = dir.writeBmp("left.bmp", samples::randomDotImage(30, 20, 1));
  const std::string right = dir.writeBmp("right.bmp", samples::randomDotImage(25, 19, 2));
  ASSERT_TRUE(loadFrameFile(left, *pair, Side::Left).accepted());
  ASSERT_TRUE(loadFrameFile(right, *pair, Side::Right).accepted());
  const std::vector<uint8_t> before = bytesOf(*pair);

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("кадр № 1, " + c.name, c.bytes);

    const DecodedFrame frame = decodeFrame(c.bytes, path, *pair);
    storeFrame(frame, c.bytes, *pair, Side::Left);
    const FrameVerdict loaded = loadFrameFile(path, *pair, Side::Right);

    EXPECT_FALSE(frame.verdict.accepted());
    EXPECT_EQ(c.cause, frame.verdict.cause);
    EXPECT_EQ(0u, frame.verdict.reason.rfind(path + ": ", 0)) << frame.verdict.reason;
    if (!c.problem.empty()) {
      EXPECT_EQ(path + ": " + c.problem, frame.verdict.reason);
    }
    EXPECT_EQ(std::string::npos, frame.verdict.reason.find_first_of("\r\n"));
    EXPECT_TRUE(frame.picture.isNull());
    EXPECT_EQ(frame.verdict.reason, loaded.reason);
    EXPECT_TRUE(unchanged(before, *pair));
  }
  const std::string folder = dir.path("папка с кадрами.png");
  std::filesystem::create_directory(folder);
  const std::string missing = dir.path("нет такого.png");
  EXPECT_EQ("cannot read " + folder + ": Is a directory",
            loadFrameFile(folder, *pair, Side::Left).reason);
  EXPECT_EQ("cannot open " + missing + ": No such file or directory",
            loadFrameFile(missing, *pair, Side::Left).reason);
  EXPECT_TRUE(unchanged(before, *pair));
}

// Qt cannot show this file (its info header claims zero planes) though the exact reader takes
// its samples: the window, which would show samples under the wrong picture, is refused; the
// command-line tools, which show no picture, read it as they always did.
TEST(FrameDecoder, RefusesToShowAnExactFileQtCannotDecodeButLoadsItWithoutAPicture) {
  const TempDir dir;
  const Image image = samples::randomDotImage(kWidth, kHeight, 8);
  std::vector<uint8_t> bytes = samples::encodeBmp(image);
  bytes[26] = 0;  // planes
  const std::string path = dir.write("no planes.bmp", bytes);
  PairPtr pair = freshPair();

  const DecodedFrame frame = decodeFrame(bytes, path, *pair);
  const FrameVerdict loaded = loadFrameFile(path, *pair, Side::Left);

  EXPECT_EQ(LoadCause::CannotShow, frame.verdict.cause);
  EXPECT_EQ("cannot show " + path + " as a picture", frame.verdict.reason);
  EXPECT_TRUE(loaded.accepted());
  EXPECT_EQ("", differences(*pair, Side::Left, image));
}

}  // namespace
}  // namespace stereoprobe::io
