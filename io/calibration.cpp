#include "io/calibration.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <array>
#include <string_view>
#include <variant>
#include <vector>

#include "io/file_bytes.h"

namespace stereoprobe::io {

namespace {

// A calib.txt holds a few hundred bytes, a KITTI calib_cam_to_cam.txt a few thousand: anything
// much larger is some other file, refused before it is split into lines.
constexpr size_t kMaxCalibrationBytes = size_t{64} << 10;
constexpr size_t kMaxQuotedChars = 40;  // keeps a reason that quotes a value on one short line
constexpr int32_t kKittiProjectionValues = 12;  // 3 x 4, row-major

struct Line {
  int32_t number;  // from 1
  std::string_view text;
};

// A key's value and the line it came from.
struct Entry {
  std::string_view value;
  int32_t line;
};
using Entries = std::map<std::string, Entry, std::less<>>;

// The refusal of one file; every reason starts "cannot read NAME: ".
struct Refusal {
  std::string reason;
};

CalibrationLoad refuse(const std::string& name, const std::string& why) {
  return {std::nullopt, "cannot read " + name + ": " + why};
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// A value quoted in a reason: cut short, and control bytes shown as '?' so that the reason stays
// one printable line whatever the file holds.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (size_t k = 0; k < text.size() && k < kMaxQuotedChars; ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    out += c < 0x20 || c == 0x7f ? '?' : char(c);
  }
  return out + (text.size() > kMaxQuotedChars ? "...\"" : "\"");
}

// The lines that are not blank, numbered as a text editor numbers them.
std::vector<Line> linesOf(std::span<const uint8_t> bytes) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::vector<Line> lines;
  int32_t number = 0;
  for (size_t start = 0; start <= all.size();) {
    const size_t end = std::min(all.find('\n', start), all.size());
    ++number;
    const std::string_view text = trimmed(all.substr(start, end - start));
    if (!text.empty()) lines.push_back({number, text});
    start = end + 1;
  }
  return lines;
}

// Every "key<separator>value" line; a line without the separator, without a key, or with a key
// met before is refused.
std::variant<Entries, Refusal> entriesOf(std::span<const uint8_t> bytes, char separator,
                                         const char* form) {
  Entries entries;
  for (const Line& line : linesOf(bytes)) {
    const size_t at = line.text.find(separator);
    const std::string_view key = at == std::string_view::npos ? "" : trimmed(line.text.substr(0, at));
    if (key.empty()) {
      return Refusal{"line " + std::to_string(line.number) + " is not " + form + ": " +
                     quoted(line.text)};
    }
    const auto [where, added] = entries.emplace(std::string(key),
                                                Entry{trimmed(line.text.substr(at + 1)), line.number});
    if (!added) return Refusal{quoted(key) + " is given twice (lines " +
                               std::to_string(where->second.line) + " and " +
                               std::to_string(line.number) + ")"};
  }
  return entries;
}

std::optional<double> numberOf(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The numbers of a list separated by blanks; nullopt when one of them is not a number.
std::optional<std::vector<double>> numbersOf(std::string_view text) {
  std::vector<double> numbers;
  for (size_t k = 0; k < text.size();) {
    if (isBlank(text[k])) {
      ++k;
      continue;
    }
    size_t end = k;
    while (end < text.size() && !isBlank(text[end])) ++end;
    const std::optional<double> value = numberOf(text.substr(k, end - k));
    if (!value) return std::nullopt;
    numbers.push_back(*value);
    k = end;
  }
  return numbers;
}

// The values of the known keys, read one by one; the first problem met is kept and the rest
// are read as absent, so that the reason names the first key that is wrong.
class Fields {
 public:
  explicit Fields(const Entries& entries) : m_entries(entries) {}

  const std::string& problem() const { return m_problem; }

  std::optional<double> number(const char* key, bool required) {
    const std::optional<std::string_view> text = raw(key, required);
    if (!text) return std::nullopt;
    const std::optional<double> value = numberOf(*text);
    if (!value) fail(std::string(key) + " is not a number: " + quoted(*text));
    return value;
  }

  // A whole number of at least `least`.
  std::optional<int32_t> whole(const char* key, int32_t least) {
    const std::optional<double> value = number(key, false);
    if (!value) return std::nullopt;
    if (*value != std::floor(*value) || *value < least || *value > 2147483647.0) {
      fail(std::string(key) + " must be a whole number of at least " + std::to_string(least) +
           ", not " + quoted(m_entries.find(key)->second.value));
      return std::nullopt;
    }
    return static_cast<int32_t>(*value);
  }

  // "[a b c; d e f; g h i]", row-major.
  std::optional<std::array<double, 9>> matrix(const char* key, bool required) {
    const std::optional<std::string_view> text = raw(key, required);
    if (!text) return std::nullopt;
    std::array<double, 9> values{};
    size_t count = 0;
    bool wellFormed = text->size() >= 2 && text->front() == '[' && text->back() == ']';
    std::string_view rows = wellFormed ? text->substr(1, text->size() - 2) : "";
    for (int32_t row = 0; wellFormed && row < 3; ++row) {
      const size_t end = row < 2 ? rows.find(';') : rows.size();
      const std::optional<std::vector<double>> numbers =
          end == std::string_view::npos ? std::nullopt : numbersOf(rows.substr(0, end));
      wellFormed = numbers && numbers->size() == 3;
      for (size_t k = 0; wellFormed && k < 3; ++k) values[count++] = (*numbers)[k];
      rows = end < rows.size() ? rows.substr(end + 1) : "";
    }
    if (!wellFormed) {
      fail(std::string(key) + " is not a 3 x 3 matrix [f 0 cx; 0 f cy; 0 0 1]: " + quoted(*text));
      return std::nullopt;
    }
    return values;
  }

  void fail(std::string problem) {
    if (m_problem.empty()) m_problem = std::move(problem);
  }

 private:
  std::optional<std::string_view> raw(const char* key, bool required) {
    if (!m_problem.empty()) return std::nullopt;
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
      if (required) fail(std::string(key) + " is missing");
      return std::nullopt;
    }
    return found->second.value;
  }

  const Entries& m_entries;
  std::string m_problem;
};

// The keys of the left camera's geometry, which a Middlebury file gives all together or not at all.
constexpr const char* kCameraKeys[] = {"cam0", "doffs", "baseline"};

// The shortest text that reads back as the same double ("1282", "0.5", "1e-05").
std::string numberText(double value) {
  std::array<char, 32> text{};
  const auto end = std::to_chars(text.data(), text.data() + text.size(), value).ptr;
  return std::string(text.data(), end);
}

std::string cameraMatrixText(double focal, double cx, double cy) {
  return "[" + numberText(focal) + " 0 " + numberText(cx) + "; 0 " + numberText(focal) + " " +
         numberText(cy) + "; 0 0 1]";
}

// The first key, its separator and what follows, of the first line that is not blank.
std::optional<char> separatorOfFirstLine(std::span<const uint8_t> bytes) {
  const std::vector<Line> lines = linesOf(bytes);
  if (lines.empty()) return std::nullopt;
  const std::string_view text = lines.front().text;
  const size_t keyEnd = text.find_first_not_of(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_");
  if (keyEnd == 0 || keyEnd == std::string_view::npos) return std::nullopt;
  const std::string_view rest = trimmed(text.substr(keyEnd));
  if (rest.empty() || (rest.front() != '=' && rest.front() != ':')) return std::nullopt;
  return rest.front();
}

}  // namespace

CalibrationLoad decodeMiddleburyCalibration(std::span<const uint8_t> bytes, const std::string& name) {
  if (bytes.size() > kMaxCalibrationBytes) return refuse(name, "larger than 64 KiB: not a calib.txt");
  auto entries = entriesOf(bytes, '=', "key=value");
  if (const auto* refusal = std::get_if<Refusal>(&entries)) return refuse(name, refusal->reason);
  const Entries& all = std::get<Entries>(entries);
  Fields fields(all);
  // Without any of the camera's keys the file still gives a range when it has an ndisp; with
  // neither it says nothing, and the first camera key is named as missing.
  const bool rangeAlone = std::none_of(std::begin(kCameraKeys), std::end(kCameraKeys),
                                       [&](const char* key) { return all.contains(key); }) &&
                          all.contains("ndisp");
  const auto cam0 = fields.matrix("cam0", !rangeAlone);
  fields.matrix("cam1", false);  // not used, but a broken one means a broken file
  const auto doffs = fields.number("doffs", !rangeAlone);
  const auto baseline = fields.number("baseline", !rangeAlone);
  Calibration calibration;
  calibration.form = CalibrationForm::Middlebury;
  calibration.unit = "mm";
  calibration.width = fields.whole("width", 1);
  calibration.height = fields.whole("height", 1);
  calibration.ndisp = fields.whole("ndisp", 1);
  calibration.isint = fields.whole("isint", 0);
  calibration.vmin = fields.number("vmin", false);
  calibration.vmax = fields.number("vmax", false);
  calibration.dyavg = fields.number("dyavg", false);
  calibration.dymax = fields.number("dymax", false);
  if (cam0 && !((*cam0)[0] > 0)) fields.fail("cam0's focal length (its first value) must be positive");
  if (baseline && !(*baseline > 0)) {
    fields.fail("baseline must be positive, not " + quoted(all.find("baseline")->second.value));
  }
  if (!fields.problem().empty()) return refuse(name, fields.problem());
  if (!rangeAlone) {
    calibration.camera = engine::Camera{.focal = (*cam0)[0], .cx = (*cam0)[2], .cy = (*cam0)[5],
                                        .baseline = *baseline, .doffs = *doffs};
  }
  return {calibration, ""};
}

std::string middleburyCalibrationText(const Calibration& c) {
  std::string text;
  if (const std::optional<engine::Camera>& k = c.camera) {
    text += "cam0=" + cameraMatrixText(k->focal, k->cx, k->cy) + "\n";
    text += "cam1=" + cameraMatrixText(k->focal, k->cx + k->doffs, k->cy) + "\n";
    text += "doffs=" + numberText(k->doffs) + "\n";
    text += "baseline=" + numberText(k->baseline) + "\n";
  }
  const std::pair<const char*, std::optional<double>> values[] = {
      {"width", c.width}, {"height", c.height}, {"ndisp", c.ndisp}, {"isint", c.isint},
      {"vmin", c.vmin},   {"vmax", c.vmax},     {"dyavg", c.dyavg}, {"dymax", c.dymax}};
  for (const auto& [key, value] : values) {
    if (value) text += std::string(key) + "=" + numberText(*value) + "\n";
  }
  return text;
}

CalibrationLoad decodeKittiCalibration(std::span<const uint8_t> bytes, const std::string& name) {
  if (bytes.size() > kMaxCalibrationBytes) {
    return refuse(name, "larger than 64 KiB: not a calib_cam_to_cam.txt");
  }
  auto entries = entriesOf(bytes, ':', "key: values");
  if (const auto* refusal = std::get_if<Refusal>(&entries)) return refuse(name, refusal->reason);
  const Entries& all = std::get<Entries>(entries);
  std::array<std::vector<double>, 2> projections;
  const char* const keys[] = {"P_rect_02", "P_rect_03"};
  for (size_t k = 0; k < 2; ++k) {
    const auto found = all.find(keys[k]);
    if (found == all.end()) return refuse(name, std::string(keys[k]) + " is missing");
    const std::optional<std::vector<double>> numbers = numbersOf(found->second.value);
    if (!numbers || numbers->size() != size_t(kKittiProjectionValues)) {
      return refuse(name, std::string(keys[k]) + " is not 12 numbers (3 x 4, row-major): " +
                              quoted(found->second.value));
    }
    projections[k] = *numbers;
  }
  const std::vector<double>& left = projections[0];
  const std::vector<double>& right = projections[1];
  const double focal = left[0];
  if (!(focal > 0)) return refuse(name, "P_rect_02's focal length (its first value) must be positive");
  // P[0][3] = -f B_i for camera i relative to the reference camera.
  const double baseline = (left[3] - right[3]) / focal;
  if (!(baseline > 0) || !std::isfinite(baseline)) {
    return refuse(name, "P_rect_02 and P_rect_03 give no positive baseline: (P_rect_02[0][3] - "
                        "P_rect_03[0][3]) / f is " + std::to_string(baseline));
  }
  Calibration calibration;
  calibration.form = CalibrationForm::Kitti;
  calibration.unit = "m";
  calibration.camera = engine::Camera{.focal = focal, .cx = left[2], .cy = left[6], .baseline = baseline, .doffs = 0};
  return {calibration, ""};
}

CalibrationLoad decodeCalibration(std::span<const uint8_t> bytes, const std::string& name) {
  if (bytes.size() > kMaxCalibrationBytes) return refuse(name, "larger than 64 KiB: not a calibration");
  const std::optional<char> separator = separatorOfFirstLine(bytes);
  if (separator == '=') return decodeMiddleburyCalibration(bytes, name);
  if (separator == ':') return decodeKittiCalibration(bytes, name);
  if (linesOf(bytes).empty()) return refuse(name, "the file is empty");
  return refuse(name, "neither a Middlebury calib.txt (key=value lines) nor a KITTI calibration "
                      "(key: values lines)");
}

CalibrationLoad loadCalibrationFile(const std::string& path) {
  const FileBytes file = readFileBytes(path);
  if (!file.failure.accepted()) return {std::nullopt, file.failure.reason};
  return decodeCalibration(file.bytes, path);
}

}  // namespace stereoprobe::io
