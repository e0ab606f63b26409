/*
 * Formats one finished rectification as a JSON line for programs or as a short text for a person.
 * Both walk the same table of figures, so they give the same measurements in the same order, the
 * JSON by key at full precision and the text by label with units. A camera in the calibration
 * decides the wording and whether the camera's numbers are added. Strings are only built here;
 * printing is left to the caller.
 */
#include "tools/rectify/report.h"

#include <cmath>
#include <cstdio>

#include "rectify/report_names.h"

namespace stereoprobe::tools::rectify {

namespace {

using stereoprobe::rectify::Rectified;
namespace names = stereoprobe::rectify::names;

// JSON has no NaN or infinity, hence null. Seventeen significant digits give the same double back
// when read: 0.1 is written 0.10000000000000001.
std::string jsonNumber(double value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string fixed(double value, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A count arrives as a double like the other figures and is cut to an integer, so 57.0 gives "57".
std::string figureText(const names::Figure& figure, double value) {
  switch (figure.unit) {
    case names::FigureUnit::Count: return std::to_string(int64_t(value));
    case names::FigureUnit::Pixels: return fixed(value, 2) + " px";
    case names::FigureUnit::Degrees: return fixed(value, 2) + " degrees";
    case names::FigureUnit::Ratio: return fixed(value, 3);
  }
  return "";
}

const char* wayOf(const Rectified& r) { return r.calibration.camera ? "calibrated" : "uncalibrated"; }

}  // namespace

// Width, height and ndisp are dereferenced without a test, so the calibration has to hold all
// three; summaryText relies on the same.
std::string jsonReport(const Rectified& r, double milliseconds) {
  const io::Calibration& c = r.calibration;
  std::string json = "{\"way\": \"" + std::string(wayOf(r)) + "\", \"width\": " + std::to_string(*c.width) +
                     ", \"height\": " + std::to_string(*c.height) + ", \"ndisp\": " + std::to_string(*c.ndisp);
  for (const names::Figure& figure : names::figures()) {
    json += ", \"" + std::string(figure.key) + "\": " + jsonNumber(figure.value(r.report));
  }
  // Rounded to three decimals: 12.34567 becomes 12346 / 1000 = 12.346.
  json += ", \"ms\": " + jsonNumber(std::round(milliseconds * 1000) / 1000);
  if (const std::optional<engine::Camera>& k = c.camera) {
    json += ", \"focal\": " + jsonNumber(k->focal) + ", \"cx\": " + jsonNumber(k->cx) + ", \"cy\": " +
            jsonNumber(k->cy) + ", \"doffs\": " + jsonNumber(k->doffs) + ", \"baseline\": " + jsonNumber(k->baseline);
  }
  return json + "}\n";
}

std::string summaryText(const Rectified& r, double milliseconds, const std::string& folder) {
  const io::Calibration& c = r.calibration;
  const char* way = r.calibration.camera ? "with the calibration" : "without a calibration";
  // ndisp counts the disparities from 0, so the largest one shown is one less: 64 gives 0..63.
  std::string text = "rectified " + std::string(way) +
                     " in " + fixed(milliseconds, 0) + " ms: " + std::to_string(*c.width) + " x " +
                     std::to_string(*c.height) + ", disparities 0.." + std::to_string(*c.ndisp - 1) + "\n";
  std::string figures;
  for (const names::Figure& figure : names::figures()) {
    figures += (figures.empty() ? "" : ", ") + std::string(figure.label) + " " +
               figureText(figure, figure.value(r.report));
  }
  text += figures + "\n";
  if (const std::optional<engine::Camera>& k = c.camera) {
    text += "camera: f " + fixed(k->focal, 2) + " px, principal point (" + fixed(k->cx, 2) + ", " + fixed(k->cy, 2) +
            "), doffs " + fixed(k->doffs, 2) + " px, baseline " + fixed(k->baseline, 3) + " (T's unit)\n";
  }
  return text + "wrote " + folder + ": im0.png, im1.png, calib.txt\n";
}

}  // namespace stereoprobe::tools::rectify
