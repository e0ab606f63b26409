/*
 * Tests the calibration readers against properties that should hold for any input, and supplies
 * starting inputs. checkCalibrationReaders decodes once, then compares that load with the reader
 * of the form the first line names, with the bounds on its values, with its own text read back and
 * with the same file plus an unknown key. The order matters: refusals and oversized files return
 * before load.calibration is read, and the first broken property ends the check.
 */
#include "fuzz/calibration_checks.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string_view>

#include "io/calibration.h"

namespace stereoprobe::fuzz {

namespace {

constexpr const char* kName = "calib.txt";
constexpr size_t kLimit = size_t{64} << 10;

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The first non-blank line's key separator, read plainly: '=' or ':' right after a run of
// letters, digits and '_' (blanks allowed before it), else 0.
char firstSeparator(std::span<const uint8_t> bytes) {
  size_t at = 0;
  for (;;) {
    while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r')) ++at;
    if (at < bytes.size() && bytes[at] == '\n') {
      // A line of blanks only is passed over: in "\r\n cam0 = [" the scan stops at c, reads cam0
      // as the key and returns '='.
      ++at;
      continue;
    }
    break;
  }
  const size_t keyStart = at;
  while (at < bytes.size() && (std::isalnum(bytes[at]) != 0 || bytes[at] == '_')) ++at;
  if (at == keyStart) return 0;
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r')) ++at;
  return at < bytes.size() && (bytes[at] == '=' || bytes[at] == ':') ? char(bytes[at]) : 0;
}

std::string reasonProblem(const io::CalibrationLoad& load) {
  if (load.loaded()) return load.reason.empty() ? "" : "a reason beside a calibration";
  if (!load.reason.starts_with(std::string("cannot read ") + kName + ": ")) return "the reason does not name the file: " + load.reason;
  for (const char c : load.reason) {
    // The cast keeps bytes from 0x80 up out of the control range where char is signed, so UTF-8
    // text in a reason passes.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "the reason is not one printable line";
  }
  return "";
}

// Two refusals match by their text. Two calibrations match only if the fields compared here are
// exactly equal, without tolerance, so a NaN in the camera counts as a difference.
bool sameLoad(const io::CalibrationLoad& a, const io::CalibrationLoad& b) {
  if (a.loaded() != b.loaded()) return false;
  if (!a.loaded()) return a.reason == b.reason;
  const io::Calibration& x = *a.calibration;
  const io::Calibration& y = *b.calibration;
  if (x.camera.has_value() != y.camera.has_value()) return false;
  if (x.camera) {
    const engine::Camera& p = *x.camera;
    const engine::Camera& q = *y.camera;
    if (p.focal != q.focal || p.cx != q.cx || p.cy != q.cy || p.baseline != q.baseline || p.doffs != q.doffs) {
      return false;
    }
  }
  return x.form == y.form && x.unit == y.unit && x.width == y.width && x.height == y.height &&
         x.ndisp == y.ndisp && x.isint == y.isint && x.vmin == y.vmin && x.vmax == y.vmax &&
         x.dyavg == y.dyavg && x.dymax == y.dymax;
}

std::string valueProblem(const io::Calibration& c) {
  const bool kitti = c.form == io::CalibrationForm::Kitti;
  if (!c.camera) return kitti || !c.ndisp ? "no camera, and no range either" : "";
  const engine::Camera& k = *c.camera;
  // isfinite is needed beside the sign test, which positive infinity would pass.
  if (!(std::isfinite(k.focal) && k.focal > 0)) return "the focal length is not positive";
  if (!(std::isfinite(k.baseline) && k.baseline > 0)) return "the baseline is not positive";
  if (!std::isfinite(k.cx) || !std::isfinite(k.cy) || !std::isfinite(k.doffs)) return "a centre or doffs is not finite";
  if (c.unit != (kitti ? "m" : "mm")) return "the unit is not the form's";
  if (kitti && (k.doffs != 0 || c.ndisp || c.width)) return "a KITTI calibration with Middlebury's values";
  for (const std::optional<int32_t>& v : {c.width, c.height, c.ndisp}) {
    if (v && *v < 1) return "a size or ndisp below 1";
  }
  return "";
}

}  // namespace

std::string checkCalibrationReaders(std::span<const uint8_t> bytes) {
  const io::CalibrationLoad load = io::decodeCalibration(bytes, kName);
  if (std::string problem = reasonProblem(load); !problem.empty()) return problem;
  // Exactly 65536 bytes still goes on to the checks below; one byte more must be refused, and then
  // nothing else is compared.
  if (bytes.size() > kLimit) return load.loaded() ? "a file above 64 KiB was accepted" : "";
  const char separator = firstSeparator(bytes);
  if (separator == 0 && load.loaded()) return "accepted without a key on its first line";
  // Refusals are compared too, so both readers must agree on the wording of the reason.
  if (separator == '=' && !sameLoad(load, io::decodeMiddleburyCalibration(bytes, kName))) {
    return "a Middlebury first line, but not the Middlebury reader's result";
  }
  if (separator == ':' && !sameLoad(load, io::decodeKittiCalibration(bytes, kName))) {
    return "a KITTI first line, but not the KITTI reader's result";
  }
  if (!load.loaded()) return "";
  if (std::string problem = valueProblem(*load.calibration); !problem.empty()) return problem;
  if (load.calibration->form != io::CalibrationForm::Middlebury) return "";
  // The written text goes through decodeCalibration, so the choice of form is tested on it as well
  // as the values.
  const io::CalibrationLoad again = io::decodeCalibration(bytesOf(io::middleburyCalibrationText(*load.calibration)), kName);
  if (!sameLoad(load, again)) return "written out again it reads back otherwise: " + again.reason;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // The added line takes 16 bytes, so the margin of 20 keeps the longer file within kLimit. A file
  // that already holds the name is left out, as it would then carry it twice.
  if (text.find("zz_unknown") == std::string_view::npos && bytes.size() + 20 <= kLimit) {
    std::vector<uint8_t> more(bytes.begin(), bytes.end());
    // The leading newline keeps the key off an unfinished last line.
    const std::vector<uint8_t> line = bytesOf("\nzz_unknown=[x]\n");
    more.insert(more.end(), line.begin(), line.end());
    if (!sameLoad(load, io::decodeCalibration(more, kName))) return "an unknown key changed the result";
  }
  return "";
}

// In middlebury.txt doffs is the gap between the two centres, 1330.5 - 1200.25 = 130.25.
// middlebury-broken.txt has two matrix rows instead of three and a doffs that is no number;
// kitti-short.txt gives 11 numbers where the P_rect lines of kitti.txt have 12.
std::vector<CalibrationSeed> calibrationSeeds() {
  return {
      {"middlebury.txt", bytesOf("cam0=[4000.5 0 1200.25; 0 4000.5 950.75; 0 0 1]\n"
                                 "cam1=[4000.5 0 1330.5; 0 4000.5 950.75; 0 0 1]\ndoffs=130.25\n"
                                 "baseline=190.5\nwidth=2900\nheight=1990\nndisp=270\nisint=0\nvmin=30\n"
                                 "vmax=250.5\ndyavg=0.5\ndymax=1.25\n")},
      {"middlebury-range.txt", bytesOf("width=640\nheight=480\nndisp=81\ndyavg=0.125\ndymax=0.5\n")},
      {"middlebury-crlf.txt", bytesOf("cam0 = [ 700 0 300 ; 0 700 200 ; 0 0 1 ]\r\ndoffs=-3.5\r\nbaseline=1e2\r\n")},
      {"middlebury-broken.txt", bytesOf("cam0=[700 0 300; 0 700 200]\ndoffs=x\n")},
      {"kitti.txt", bytesOf("calib_time: 09-Jan-2012 13:57:47\nS_02: 1392 512\n"
                            "P_rect_02: 7.2e+02 0 6.1e+02 4.5e+01 0 7.2e+02 1.7e+02 0.2 0 0 1 0.003\n"
                            "P_rect_03: 7.2e+02 0 6.1e+02 -3.4e+02 0 7.2e+02 1.7e+02 -2.5 0 0 1 0.004\n")},
      {"kitti-short.txt", bytesOf("P_rect_02: 1 0 0 0 0 1 0 0 0 0 1\n")},
  };
}

}  // namespace stereoprobe::fuzz
