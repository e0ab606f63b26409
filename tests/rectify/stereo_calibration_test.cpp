// Stereo calibrations as OpenCV's cv::FileStorage writes them, in YAML and XML, read back
// exactly; files that are not one, or lack a value, refused naming it.
#include "rectify/stereo_calibration.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace stereoprobe::rectify {
namespace {

// Copies by iterators, so zero bytes inside the text are kept.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The two cameras differ in every entry that is not fixed at 0 or 1, so a reader that swapped
// them, or fx with fy, would be caught.
const cv::Matx33d kM1(1282.5, 0, 640.25, 0, 1281.75, 554.5, 0, 0, 1);
const cv::Matx33d kM2(1290, 0, 630, 0, 1290, 560, 0, 0, 1);
// Five coefficients here and four in kD2: two accepted lengths, which must come back without
// padding or cutting.
const cv::Mat kD1 = (cv::Mat_<double>(1, 5) << -0.25, 0.125, 0.001, -0.002, 0.03);
const cv::Mat kD2 = (cv::Mat_<double>(1, 4) << -0.2, 0.1, 0, 0);
const cv::Vec3d kTurn(0.01, -0.02, 0.005);  // a rotation vector
const cv::Vec3d kT(-119.5, 0.75, -1.25);

// The matrix that kTurn stands for: written as R in the matrix form, and the expected result in
// both forms.
cv::Matx33d turnMatrix() {
  cv::Matx33d r;
  cv::Rodrigues(kTurn, r);
  return r;
}

// A file as cv::FileStorage writes it: "x.yml" or "x.xml" picks the form; `more` adds keys.
std::string written(const char* form, const std::function<void(cv::FileStorage&)>& more,
                    bool rotationVector = false, const std::vector<std::string>& without = {}) {
  // With MEMORY nothing goes to disk: the name serves only for its extension, which picks YAML or
  // XML.
  cv::FileStorage storage(form, cv::FileStorage::WRITE | cv::FileStorage::MEMORY);
  auto put = [&](const std::string& key, const cv::Mat& value) {
    // A key listed in `without` is left out, so that `more` can write it with another value
    // without the file holding it twice.
    if (std::find(without.begin(), without.end(), key) == without.end()) storage << key << value;
  };
  put("M1", cv::Mat(kM1));
  put("D1", kD1);
  put("M2", cv::Mat(kM2));
  put("D2", kD2);
  put("R", rotationVector ? cv::Mat(kTurn) : cv::Mat(turnMatrix()));
  put("T", cv::Mat(kT));
  more(storage);
  // Closes the document and hands over its text, so it must come after the last key.
  return storage.releaseAndGetString();
}

void nothing(cv::FileStorage&) {}

// Writes each case with OpenCV and decodes it again. Numbers are compared for equality, except the
// rotation's, since a rotation vector has to be converted into a matrix first.
TEST(StereoCalibration, ReadsWhatOpenCvWritesExactly) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<int32_t> width;
    std::optional<int32_t> height;
  } const kCases[] = {
      {"YAML, image_width and image_height",
       written("x.yml", [](cv::FileStorage& s) { s << "image_width" << 1282 << "image_height" << 1110; }), 1282, 1110},
      {"XML, imageSize", written("x.xml", [](cv::FileStorage& s) { s << "imageSize" << cv::Size(640, 480); }), 640, 480},
      {"YAML, no size, R as a rotation vector", written("x.yml", nothing, true), std::nullopt, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    // The XML case is passed under a .yml name too, so the form has to be recognised from the
    // content.
    const StereoCalibrationLoad load = decodeStereoCalibration(bytesOf(c.text), "stereo.yml");

    // Stops here on a refusal, as the calibration is dereferenced next.
    ASSERT_TRUE(load.loaded()) << load.reason;
    const StereoCalibration& s = *load.calibration;
    EXPECT_EQ(std::vector<double>(kM1.val, kM1.val + 9), std::vector<double>(s.leftMatrix.begin(), s.leftMatrix.end()));
    EXPECT_EQ(std::vector<double>(kM2.val, kM2.val + 9), std::vector<double>(s.rightMatrix.begin(), s.rightMatrix.end()));
    EXPECT_EQ(std::vector<double>(kD1.begin<double>(), kD1.end<double>()), s.leftDistortion);
    EXPECT_EQ(std::vector<double>(kD2.begin<double>(), kD2.end<double>()), s.rightDistortion);
    const cv::Matx33d r = turnMatrix();
    // The tolerance leaves room for rounding in the last digits; entries of a rotation are at most
    // 1 in size.
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(r.val[k], s.rotation[size_t(k)], 1e-15);
    EXPECT_EQ(kT[0], s.translation[0]);
    EXPECT_EQ(kT[1], s.translation[1]);
    EXPECT_EQ(kT[2], s.translation[2]);
    // Both sides are optional, so a file without a size must give nullopt, not 0.
    EXPECT_EQ(c.width, s.width);
    EXPECT_EQ(c.height, s.height);
  }
}

// Each case spoils one thing in an otherwise good file, so the reason can be compared whole. A
// faulty value replaces the good one: the key is dropped through `without` and written again by
// withKey. A width without a height is refused, though a file with neither is accepted. The last
// text is 1,048,576 spaces and an x, one byte over 1 MiB.
TEST(StereoCalibration, RefusesFilesThatAreNotOneOrLackAValueNamingIt) {
  const auto withKey = [](const char* key, cv::Mat value) {
    // The lambda captures the Mat by value; that shares its counted data, so a temporary passed in
    // stays valid until the file is written.
    return [key, value](cv::FileStorage& s) { s << key << value; };
  };
  // Stretches y by 2: R R^T is diag(1, 4, 1) and det R is 2, so both conditions fail.
  const cv::Mat notRotation = (cv::Mat_<double>(3, 3) << 1, 0, 0, 0, 2, 0, 0, 0, 1);
  struct Case {
    std::string text;
    std::string reason;  // after "cannot read stereo.yml: "
  } const kCases[] = {
      {written("x.yml", nothing, false, {"M1"}), "M1 is missing"},
      {written("x.yml", nothing, false, {"D1"}), "D1 is missing"},
      {written("x.xml", nothing, false, {"M2"}), "M2 is missing"},
      {written("x.yml", nothing, false, {"D2"}), "D2 is missing"},
      {written("x.yml", nothing, false, {"R"}), "R is missing"},
      {written("x.yml", nothing, false, {"T"}), "T is missing"},
      {written("x.yml", withKey("M1", cv::Mat::eye(2, 3, CV_64F)), false, {"M1"}), "M1 is not a 3 x 3 matrix of finite numbers"},
      {written("x.yml", withKey("M2", cv::Mat::zeros(3, 3, CV_64F)), false, {"M2"}), "M2's focal lengths must be positive"},
      {written("x.yml", withKey("D1", cv::Mat::zeros(1, 3, CV_64F)), false, {"D1"}),
       "D1 is not 4, 5, 8, 12 or 14 finite coefficients in a row"},
      {written("x.yml", withKey("R", notRotation), false, {"R"}),
       "R is not a rotation (R R^T is not the identity, or det R is not 1)"},
      {written("x.yml", withKey("R", cv::Mat::eye(2, 2, CV_64F)), false, {"R"}),
       "R is neither a 3 x 3 rotation nor a rotation vector of 3"},
      {written("x.yml", withKey("T", cv::Mat::zeros(3, 1, CV_64F)), false, {"T"}), "T is zero: the two cameras are in one place"},
      {written("x.yml", withKey("T", cv::Mat::zeros(4, 1, CV_64F)), false, {"T"}), "T is not 3 finite numbers"},
      {written("x.yml", [](cv::FileStorage& s) { s << "image_width" << 0 << "image_height" << 480; }),
       "image_width must be a whole number of pixels of at least 1"},
      {written("x.yml", [](cv::FileStorage& s) { s << "image_width" << 640; }),
       "image_height must be a whole number of pixels of at least 1"},
      {"", "the file is empty"},
      {" \n\t\n", "the file is empty"},
      {std::string(size_t(1) << 20, ' ') + "x", "larger than 1 MiB: not a stereo calibration"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);

    const StereoCalibrationLoad load = decodeStereoCalibration(bytesOf(c.text), "stereo.yml");

    EXPECT_FALSE(load.loaded());
    EXPECT_EQ("cannot read stereo.yml: " + c.reason, load.reason);
  }
}

// Files a user might give by mistake: each refused in one printable line naming the file.
TEST(StereoCalibration, RefusesOtherFilesInOnePrintableLine) {
  // The zero bytes are added by count because a string built from a literal ends at its first
  // zero.
  const std::string png = std::string("\x89PNG\r\n\x1a\n") + std::string(3, '\0') + "\rIHDR";
  const std::string middlebury = "cam0=[1282 0 640; 0 1282 554; 0 0 1]\ndoffs=0\nbaseline=100\n";
  // The last text is XML that breaks off inside M1, so the parser itself fails on it.
  for (const std::string& text : {png, middlebury, std::string("<?xml version=\"1.0\"?>\n<opencv_storage>\n<M1>")}) {
    SCOPED_TRACE(text);

    const StereoCalibrationLoad load = decodeStereoCalibration(bytesOf(text), "stereo.yml");

    EXPECT_FALSE(load.loaded());
    EXPECT_TRUE(load.reason.starts_with("cannot read stereo.yml: ")) << load.reason;
    // Holds for either signedness of char: byte 0x89 is negative and fails the first test, or is
    // 137 and fails the second. Line breaks fail too, which keeps the reason to one line.
    for (const char byte : load.reason) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << int(byte);
  }
}

// Covers only what loading from disk adds to decoding: one value shows that the content arrived,
// and a missing file must give its full path and the system's error text.
TEST(StereoCalibration, ReadsTheFileAndNamesAFileItCannotRead) {
  testing::TempDir dir;
  const std::string path = dir.write("stereo.xml", bytesOf(written("x.xml", nothing)));

  const StereoCalibrationLoad load = loadStereoCalibrationFile(path);
  const StereoCalibrationLoad missing = loadStereoCalibrationFile(dir.path("none.yml"));

  ASSERT_TRUE(load.loaded()) << load.reason;
  EXPECT_EQ(kT[0], load.calibration->translation[0]);
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ("cannot open " + dir.path("none.yml") + ": No such file or directory", missing.reason);
}

}  // namespace
}  // namespace stereoprobe::rectify
