/*
 * Checks the calibration readers and the Middlebury writer on texts held in memory and on files in
 * a temporary directory. Two complete sample texts serve as the base, and the refusal tests derive
 * most of their broken inputs by replacing or dropping a single line, so each case differs from a
 * good file in one respect. A load yields either a calibration or a one-line reason, and nearly
 * all refusals are compared by their full wording, which makes the messages part of what is fixed
 * here. Some tests call one form's decoder directly, others the general decoder that tells the
 * forms apart, and the last two go through the file loader.
 */
#include "io/calibration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace stereoprobe::io {
namespace {

// Copies by length, not up to a terminator, so a NUL inside the text reaches the decoder.
std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// A calib.txt of the 2014 form with every key the readers know.
const std::string kMiddlebury =
    "cam0=[4000.5 0 1200.25; 0 4000.5 950.75; 0 0 1]\n"
    "cam1=[4000.5 0 1330.5; 0 4000.5 950.75; 0 0 1]\n"
    "doffs=130.25\n"
    "baseline=190.5\n"
    "width=2900\n"
    "height=1990\n"
    "ndisp=270\n"
    "isint=0\n"
    "vmin=30\n"
    "vmax=250.5\n"
    "dyavg=0.5\n"
    "dymax=1.25\n";

// A calib_cam_to_cam.txt cut down to what a KITTI file holds around the two projections.
const std::string kKitti =
    "calib_time: 09-Jan-2012 13:57:47\n"
    "corner_dist: 9.950000e-02\n"
    "S_02: 1.392000e+03 5.120000e+02\n"
    "P_rect_02: 7.000000e+02 0 6.005000e+02 3.500000e+01 0 7.000000e+02 1.802500e+02 0.2 0 0 1 0.003\n"
    "P_rect_03: 7.000000e+02 0 6.005000e+02 -3.150000e+02 0 7.000000e+02 1.802500e+02 -2.5 0 0 1 0.004\n";

// kMiddlebury with one line replaced (or dropped when `line` is empty).
std::string middleburyWith(const std::string& key, const std::string& line) {
  std::string text;
  // Goes line by line with the newline kept. The sample must end in a newline: otherwise find
  // gives npos, `end` wraps to 0 and the loop starts over without end.
  for (size_t at = 0; at < kMiddlebury.size();) {
    const size_t end = kMiddlebury.find('\n', at) + 1;
    const std::string current = kMiddlebury.substr(at, end - at);
    text += current.starts_with(key + "=") ? (line.empty() ? "" : line + "\n") : current;
    at = end;
  }
  return text;
}

// The same replacement for kKitti, whose keys end in a colon; here too an empty `line` drops the
// key and the sample has to end in a newline.
std::string kittiWith(const std::string& key, const std::string& line) {
  std::string text;
  for (size_t at = 0; at < kKitti.size();) {
    const size_t end = kKitti.find('\n', at) + 1;
    const std::string current = kKitti.substr(at, end - at);
    text += current.starts_with(key + ":") ? (line.empty() ? "" : line + "\n") : current;
    at = end;
  }
  return text;
}

TEST(Calibration, ReadsEveryMiddleburyKeyExactly) {
  // The general decoder has to recognise the form from the text by itself, which the check of
  // `form` below confirms.
  const CalibrationLoad load = decodeCalibration(bytesOf(kMiddlebury), "calib.txt");

  ASSERT_TRUE(load.loaded()) << load.reason;
  const Calibration& c = *load.calibration;
  EXPECT_EQ(CalibrationForm::Middlebury, c.form);
  EXPECT_EQ("mm", c.unit);
  ASSERT_TRUE(c.camera.has_value());
  // The sample's fractions are all sums of powers of two, such as 0.5 and 0.25, so exact
  // comparison is sound.
  EXPECT_EQ(4000.5, c.camera->focal);
  EXPECT_EQ(1200.25, c.camera->cx);
  EXPECT_EQ(950.75, c.camera->cy);
  EXPECT_EQ(190.5, c.camera->baseline);
  // Agrees with the two matrices of the sample: 1330.5 - 1200.25 = 130.25.
  EXPECT_EQ(130.25, c.camera->doffs);
  EXPECT_EQ(2900, c.width);
  EXPECT_EQ(1990, c.height);
  // ndisp is optional, and an empty optional equals no number, so this also proves that the key
  // was read.
  EXPECT_EQ(270, c.ndisp);
  EXPECT_EQ(0, c.isint);
  EXPECT_EQ(30, c.vmin);
  EXPECT_EQ(250.5, c.vmax);
  EXPECT_EQ(0.5, c.dyavg);
  EXPECT_EQ(1.25, c.dymax);
}

TEST(Calibration, MiddleburyLinesMayBeSpacedEndedByCrLfAndHoldUnknownKeys) {
  // Each text holds the same three camera keys with the same values, so one set of expectations
  // serves all cases. The second also lacks a final newline, and the third has an unclosed matrix
  // under a key the reader does not know, which must not be parsed.
  struct Case {
    const char* name;
    std::string text;
  } const kCases[] = {
      {"CR LF and blank lines",
       "\r\ncam0=[4000.5 0 1200.25; 0 4000.5 950.75; 0 0 1]\r\n\r\ndoffs=130.25\r\nbaseline=190.5\r\n"},
      {"spaces and tabs around keys, values and matrix rows",
       "  cam0 = [ 4000.5\t0 1200.25 ;0 4000.5 950.75;  0 0 1 ] \ndoffs =130.25\nbaseline= 190.5"},
      {"unknown keys, whatever their value",
       "cam0=[4000.5 0 1200.25; 0 4000.5 950.75; 0 0 1]\nvendor=Acme camera\ndoffs=130.25\n"
       "baseline=190.5\nfocus=[1 2\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const CalibrationLoad load = decodeMiddleburyCalibration(bytesOf(c.text), "calib.txt");

    ASSERT_TRUE(load.loaded()) << load.reason;
    ASSERT_TRUE(load.calibration->camera.has_value());
    const engine::Camera& camera = *load.calibration->camera;
    EXPECT_EQ(4000.5, camera.focal);
    EXPECT_EQ(1200.25, camera.cx);
    EXPECT_EQ(950.75, camera.cy);
    EXPECT_EQ(190.5, camera.baseline);
    EXPECT_EQ(130.25, camera.doffs);
    // Keys that a file leaves out stay empty and do not turn into zero.
    EXPECT_FALSE(load.calibration->ndisp.has_value());
    EXPECT_FALSE(load.calibration->dyavg.has_value());
  }
}

TEST(Calibration, AMiddleburyFileWithoutCameraKeysGivesItsRangeAlone) {
  const std::string text = "width=1282\nheight=1110\nndisp=131\ndyavg=0.125\ndymax=0.75\n";

  // No camera key is present, and ndisp is what makes such a file acceptable: the refusal cases
  // further down show the same kind of text without ndisp failing with "cam0 is missing".
  const CalibrationLoad load = decodeCalibration(bytesOf(text), "calib.txt");

  ASSERT_TRUE(load.loaded()) << load.reason;
  const Calibration& c = *load.calibration;
  EXPECT_FALSE(c.camera.has_value());
  EXPECT_EQ(1282, c.width);
  EXPECT_EQ(1110, c.height);
  EXPECT_EQ(131, c.ndisp);
  EXPECT_EQ(0.125, c.dyavg);
  EXPECT_EQ(0.75, c.dymax);
}

// What the writer gives reads back as the same values, with a camera and without one; cam1 is
// the rectified right camera the camera implies.
TEST(Calibration, WrittenCalibrationsReadBackExactly) {
  Calibration camera;
  camera.unit = "mm";
  // 1282.0345983 and 0.1 have no exact binary form, so they read back equal only if the writer
  // gives enough digits, while the expected text also demands that it gives no superfluous ones.
  camera.camera = engine::Camera{.focal = 1282.0345983, .cx = 640.5, .cy = 554.25, .baseline = 0.1, .doffs = 12.75};
  camera.width = 1282;
  camera.height = 1110;
  camera.ndisp = 131;
  camera.dyavg = 0.125;
  // Small enough to be written with an exponent, as 1e-05, which the reader then has to take.
  camera.dymax = 1e-5;
  Calibration range;
  range.unit = "mm";
  range.width = 640;
  range.height = 480;
  range.ndisp = 81;
  struct Case {
    const char* name;
    // A reference to one of the two locals above, which outlive the table.
    const Calibration& calibration;
    std::string text;
  } const kCases[] = {
      {"camera", camera,
       "cam0=[1282.0345983 0 640.5; 0 1282.0345983 554.25; 0 0 1]\n"
       "cam1=[1282.0345983 0 653.25; 0 1282.0345983 554.25; 0 0 1]\n"
       "doffs=12.75\nbaseline=0.1\nwidth=1282\nheight=1110\nndisp=131\ndyavg=0.125\ndymax=1e-05\n"},
      {"range alone", range, "width=640\nheight=480\nndisp=81\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    const std::string text = middleburyCalibrationText(c.calibration);
    // Reads the text just written, not the expected one, so a difference in wording and a loss of
    // value show up as separate failures.
    const CalibrationLoad load = decodeCalibration(bytesOf(text), "calib.txt");

    // Fixes the order of the keys and the number format as well. In the camera case the centre in
    // cam1 is cx + doffs = 640.5 + 12.75 = 653.25, and keys without a value, such as vmin, are not
    // written.
    EXPECT_EQ(c.text, text);
    ASSERT_TRUE(load.loaded()) << load.reason;
    const Calibration& back = *load.calibration;
    // Stops here on a mismatch, so that below both cameras are present or both absent before
    // either is dereferenced.
    ASSERT_EQ(c.calibration.camera.has_value(), back.camera.has_value());
    if (back.camera) {
      EXPECT_EQ(c.calibration.camera->focal, back.camera->focal);
      EXPECT_EQ(c.calibration.camera->cx, back.camera->cx);
      EXPECT_EQ(c.calibration.camera->cy, back.camera->cy);
      EXPECT_EQ(c.calibration.camera->baseline, back.camera->baseline);
      EXPECT_EQ(c.calibration.camera->doffs, back.camera->doffs);
    }
    EXPECT_EQ(c.calibration.width, back.width);
    EXPECT_EQ(c.calibration.height, back.height);
    EXPECT_EQ(c.calibration.ndisp, back.ndisp);
    // In the range case dyavg is unset on both sides, and two empty optionals compare equal.
    EXPECT_EQ(c.calibration.dyavg, back.dyavg);
    EXPECT_EQ(c.calibration.dymax, back.dymax);
  }
}

TEST(Calibration, ReadsKittiProjectionsIntoFocalCentreAndBaselineInMetres) {
  // The sample's first line has colons in its value too, so the key must end at the first colon.
  // The unrelated keys around the projections have to be passed over.
  const CalibrationLoad load = decodeCalibration(bytesOf(kKitti), "calib_cam_to_cam.txt");

  ASSERT_TRUE(load.loaded()) << load.reason;
  const Calibration& c = *load.calibration;
  EXPECT_EQ(CalibrationForm::Kitti, c.form);
  EXPECT_EQ("m", c.unit);
  ASSERT_TRUE(c.camera.has_value());
  EXPECT_EQ(700, c.camera->focal);
  EXPECT_EQ(600.5, c.camera->cx);
  EXPECT_EQ(180.25, c.camera->cy);
  // Only the fourth number of each projection's first row counts; the small offsets in the second
  // and third rows, such as 0.2 and -2.5, leave the result at 350 / 700.
  EXPECT_EQ(0.5, c.camera->baseline);  // (35 - -315) / 700
  // Both projections have the same centre, 600.5, so there is no offset between them.
  EXPECT_EQ(0, c.camera->doffs);
  EXPECT_FALSE(c.ndisp.has_value());
}

TEST(Calibration, RefusesEachMissingOrBrokenMiddleburyKeyByName) {
  // Shared by all matrix cases; the offending value follows it in quotes, exactly as it stood in
  // the file.
  const std::string matrixHint = " is not a 3 x 3 matrix [f 0 cx; 0 f cy; 0 0 1]: ";
  struct Case {
    std::string text;
    std::string reason;  // after "cannot read calib.txt: "
  } const kCases[] = {
      {middleburyWith("cam0", ""), "cam0 is missing"},
      {middleburyWith("doffs", ""), "doffs is missing"},
      {middleburyWith("baseline", ""), "baseline is missing"},
      {middleburyWith("cam0", "cam0=[4000 0 1200; 0 4000 950]"), "cam0" + matrixHint + "\"[4000 0 1200; 0 4000 950]\""},
      {middleburyWith("cam0", "cam0=[4000 0 1200; 0 4000 950; 0 0 1 1]"),
       "cam0" + matrixHint + "\"[4000 0 1200; 0 4000 950; 0 0 1 1]\""},
      {middleburyWith("cam0", "cam0=4000 0 1200; 0 4000 950; 0 0 1"),
       "cam0" + matrixHint + "\"4000 0 1200; 0 4000 950; 0 0 1\""},
      {middleburyWith("cam0", "cam0=[f 0 1200; 0 4000 950; 0 0 1]"),
       "cam0" + matrixHint + "\"[f 0 1200; 0 4000 950; 0 0 1]\""},
      {middleburyWith("cam0", "cam0=[0 0 1200; 0 4000 950; 0 0 1]"),
       "cam0's focal length (its first value) must be positive"},
      {middleburyWith("cam1", "cam1=[4000 0 1200; 0 4000 950; 0 0 one]"),
       "cam1" + matrixHint + "\"[4000 0 1200; 0 4000 950; 0 0 one]\""},
      {middleburyWith("doffs", "doffs=abc"), "doffs is not a number: \"abc\""},
      {middleburyWith("doffs", "doffs="), "doffs is not a number: \"\""},
      {middleburyWith("baseline", "baseline=nan"), "baseline is not a number: \"nan\""},
      {middleburyWith("baseline", "baseline=193.0 mm"), "baseline is not a number: \"193.0 mm\""},
      {middleburyWith("baseline", "baseline=-5"), "baseline must be positive, not \"-5\""},
      {middleburyWith("baseline", "baseline=0"), "baseline must be positive, not \"0\""},
      {middleburyWith("width", "width=12.5"), "width must be a whole number of at least 1, not \"12.5\""},
      {middleburyWith("height", "height=-3"), "height must be a whole number of at least 1, not \"-3\""},
      {middleburyWith("ndisp", "ndisp=0"), "ndisp must be a whole number of at least 1, not \"0\""},
      {middleburyWith("ndisp", "ndisp=1e10"), "ndisp must be a whole number of at least 1, not \"1e10\""},
      {middleburyWith("isint", "isint=no"), "isint is not a number: \"no\""},
      {middleburyWith("vmin", "vmin=x"), "vmin is not a number: \"x\""},
      {middleburyWith("vmax", "vmax=1e999"), "vmax is not a number: \"1e999\""},
      {middleburyWith("dyavg", "dyavg=inf"), "dyavg is not a number: \"inf\""},
      {middleburyWith("dymax", "dymax=0x10"), "dymax is not a number: \"0x10\""},
      {kMiddlebury + "doffs=1\n", "\"doffs\" is given twice (lines 3 and 13)"},
      {middleburyWith("isint", "isint 0"), "line 8 is not key=value: \"isint 0\""},
      {middleburyWith("isint", "=0"), "line 8 is not key=value: \"=0\""},
      {"", "cam0 is missing"},
      // A range alone needs an ndisp; the camera's keys come all together or not at all.
      {"width=640\nheight=480\ndyavg=0.5\n", "cam0 is missing"},
      {"ndisp=81\ndoffs=0\n", "cam0 is missing"},
      {"ndisp=81\ncam0=[500 0 320; 0 500 240; 0 0 1]\nbaseline=100\n", "doffs is missing"},
      {"ndisp=81\ncam0=[500 0 320; 0 500 240; 0 0 1]\ndoffs=0\n", "baseline is missing"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);

    // The form's own decoder is called, so no detection step can turn a damaged text down first.
    // That is why the empty text gives "cam0 is missing" here, whereas an empty file given to the
    // loader is reported as empty.
    const CalibrationLoad load = decodeMiddleburyCalibration(bytesOf(c.text), "calib.txt");

    EXPECT_FALSE(load.loaded());
    EXPECT_EQ("cannot read calib.txt: " + c.reason, load.reason);
  }
}

TEST(Calibration, RefusesEachMissingOrBrokenKittiKeyByName) {
  // The malformed projections have 11 numbers, 13 numbers and a letter among 12 values. With 35 as
  // the fourth value in both projections the baseline is (35 - 35) / 700 = 0, which is refused.
  // The repeated P_rect_03 holds just two numbers, yet the duplicate is what gets reported. A line
  // without a colon is refused even for corner_dist, which the camera does not need.
  struct Case {
    std::string text;
    std::string reason;  // after "cannot read cam.txt: "
  } const kCases[] = {
      {kittiWith("P_rect_02", ""), "P_rect_02 is missing"},
      {kittiWith("P_rect_03", ""), "P_rect_03 is missing"},
      {kittiWith("P_rect_02", "P_rect_02: 700 0 600 35 0 700 180 0 0 0 1"),
       "P_rect_02 is not 12 numbers (3 x 4, row-major): \"700 0 600 35 0 700 180 0 0 0 1\""},
      {kittiWith("P_rect_03", "P_rect_03: 700 0 600 -315 0 700 180 0 0 0 1 0 0"),
       "P_rect_03 is not 12 numbers (3 x 4, row-major): \"700 0 600 -315 0 700 180 0 0 0 1 0 0\""},
      {kittiWith("P_rect_03", "P_rect_03: 700 0 600 x 0 700 180 0 0 0 1 0"),
       "P_rect_03 is not 12 numbers (3 x 4, row-major): \"700 0 600 x 0 700 180 0 0 0 1 0\""},
      {kittiWith("P_rect_02", "P_rect_02: -700 0 600 35 0 700 180 0 0 0 1 0"),
       "P_rect_02's focal length (its first value) must be positive"},
      {kittiWith("P_rect_03", "P_rect_03: 700 0 600 35 0 700 180 0 0 0 1 0"),
       "P_rect_02 and P_rect_03 give no positive baseline: (P_rect_02[0][3] - P_rect_03[0][3]) / f "
       "is 0.000000"},
      {kKitti + "P_rect_03: 1 2\n", "\"P_rect_03\" is given twice (lines 5 and 6)"},
      {kittiWith("corner_dist", "corner_dist 0.1"), "line 2 is not key: values: \"corner_dist 0.1\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reason);

    const CalibrationLoad load = decodeKittiCalibration(bytesOf(c.text), "cam.txt");

    EXPECT_FALSE(load.loaded());
    EXPECT_EQ("cannot read cam.txt: " + c.reason, load.reason);
  }
}

// Files a user might point --calib at by mistake, or that someone made to hurt: each refused
// with one printable line naming the file.
TEST(Calibration, RefusesHostileFilesWithOnePrintableLine) {
  testing::TempDir dir;
  // The NULs are added as a counted string, because a string made from a literal would end at the
  // first of them.
  const std::string png = std::string("\x89PNG\r\n\x1a\n") + std::string(3, '\0') + "\rIHDR";
  // The huge file is one byte over 64 KiB (65536 + 1). Control bytes in a quoted value each become
  // a question mark, so the escape byte is gone while its harmless tail "[31m" stays. A long value
  // is cut to 40 characters and "...", which keeps the message short for a value of 5001. A NUL
  // inside "baseline" makes it another, unknown key and is not skipped. A text that starts in the
  // KITTI form is held to it, so the Middlebury line after it is an error.
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;  // written to the file `name`
    std::string reason;          // after "cannot read PATH: "
  } const kCases[] = {
      {"empty.txt", {}, "the file is empty"},
      {"blank.txt", bytesOf(" \n\r\n\t\n"), "the file is empty"},
      {"picture.png", std::vector<uint8_t>(png.begin(), png.end()),
       "neither a Middlebury calib.txt (key=value lines) nor a KITTI calibration (key: values lines)"},
      {"zeros.bin", std::vector<uint8_t>(4096, 0),
       "neither a Middlebury calib.txt (key=value lines) nor a KITTI calibration (key: values lines)"},
      {"huge.txt", bytesOf(std::string(65537, '=')), "larger than 64 KiB: not a calibration"},
      {"control.txt", bytesOf("cam0=[1 0 2; 0 1 3; 0 0 1]\ndoffs=\x01\x1b[31m\r\x7f\nbaseline=1\n"),
       "doffs is not a number: \"?\?[31m??\""},
      {"long.txt", bytesOf("cam0=[1 0 2; 0 1 3; 0 0 1]\ndoffs=1\nbaseline=" + std::string(5000, '9') + "x\n"),
       "baseline is not a number: \"" + std::string(40, '9') + "...\""},
      {"nul-in-key.txt", bytesOf(std::string("cam0=[1 0 2; 0 1 3; 0 0 1]\nba") + '\0' + "seline=1\ndoffs=0\n"),
       "baseline is missing"},
      {"only-keys.txt", bytesOf("cam0=\ndoffs=\nbaseline=\n"),
       "cam0 is not a 3 x 3 matrix [f 0 cx; 0 f cy; 0 0 1]: \"\""},
      {"kitti-then-middlebury.txt", bytesOf("P_rect_02: 1 0 0 0 0 1 0 0 0 0 1 0\ncam0=[1 0 2; 0 1 3; 0 0 1]\n"),
       "line 2 is not key: values: \"cam0=[1 0 2; 0 1 3; 0 0 1]\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write(c.name, c.bytes);

    // Goes through the file itself, so the checks for an empty and an oversized file are exercised
    // along with the decoders.
    const CalibrationLoad load = loadCalibrationFile(path);

    EXPECT_FALSE(load.loaded());
    EXPECT_EQ("cannot read " + path + ": " + c.reason, load.reason);
    // Accepts 0x20 to 0x7e, so a line break fails as well, and a byte from 0x80 up fails whether
    // char is signed or not. The path is part of the reason, so it too has to be plain ASCII.
    for (const char byte : load.reason) EXPECT_TRUE(byte >= 0x20 && byte < 0x7f) << int(byte);
  }
}

TEST(Calibration, ReadsTheFileAndNamesAFileItCannotRead) {
  testing::TempDir dir;
  const std::string path = dir.write("calib.txt", bytesOf(kMiddlebury));

  const CalibrationLoad load = loadCalibrationFile(path);
  // Nothing has written none.txt, so opening it fails, and the system's own error text is expected
  // after the path.
  const CalibrationLoad missing = loadCalibrationFile(dir.path("none.txt"));
  // An empty name gives the path of the temporary directory itself, which exists but is not a
  // readable file.
  const CalibrationLoad folder = loadCalibrationFile(dir.path(""));

  ASSERT_TRUE(load.loaded()) << load.reason;
  EXPECT_EQ(270, load.calibration->ndisp);
  EXPECT_FALSE(missing.loaded());
  EXPECT_EQ("cannot open " + dir.path("none.txt") + ": No such file or directory", missing.reason);
  EXPECT_FALSE(folder.loaded());
  // Only the mention of the path is required here; the rest of the wording is left open, and the
  // full reason is printed if the check fails.
  EXPECT_NE(std::string::npos, folder.reason.find(dir.path(""))) << folder.reason;
}

}  // namespace
}  // namespace stereoprobe::io
