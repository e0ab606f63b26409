/*
 * Turns the bytes of a rig's calibration file into a StereoCalibration or a one-line reason for
 * refusing it. The loader reads the file and passes the bytes to the decoder, which parses them as
 * in-memory cv::FileStorage text and pulls the keys through a Reader. The Reader's methods share
 * one problem string: once it is set, later reads return empty values at once, so the decoder
 * checks it a single time, after the last read. Exceptions OpenCV throws while parsing or
 * converting a node end in the decoder's catch and become refusals too.
 */
#include "rectify/stereo_calibration.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <cmath>
#include <string_view>

#include "io/file_bytes.h"

namespace stereoprobe::rectify {

namespace {

// A stereo calibration holds a few kilobytes; anything much larger is some other file.
constexpr size_t kMaxBytes = size_t{1} << 20;
constexpr double kRotationTolerance = 1e-6;
constexpr size_t kMaxQuotedChars = 60;

// OpenCV's distortion models: k1 k2 p1 p2 [k3 [k4 k5 k6 [s1 s2 s3 s4 [tx ty]]]].
bool isDistortionCount(int count) { return count == 4 || count == 5 || count == 8 || count == 12 || count == 14; }

StereoCalibrationLoad refuse(const std::string& name, const std::string& why) {
  return {std::nullopt, "cannot read " + name + ": " + why};
}

// OpenCV's own message, cut short and kept to one printable line.
std::string printable(std::string_view text) {
  std::string out;
  for (size_t k = 0; k < text.size() && k < kMaxQuotedChars; ++k) {
    // Unsigned, since a plain char may be signed: a UTF-8 byte such as 0xD0 would then compare
    // below 0x20 and turn into a space.
    const auto c = static_cast<unsigned char>(text[k]);
    out += c < 0x20 || c == 0x7f ? ' ' : char(c);
  }
  return text.size() > kMaxQuotedChars ? out + "..." : out;
}

bool allFinite(const cv::Mat& m) { return cv::checkRange(m, true, nullptr, -1e300, 1e300); }

// A matrix node as doubles; an empty Mat when the key is absent. Throws cv::Exception when the
// node is not a matrix.
cv::Mat matrixAt(const cv::FileStorage& storage, const char* key) {
  cv::Mat m;
  const cv::FileNode node = storage[key];
  if (node.empty() || node.isNone()) return m;
  node >> m;
  // The Reader takes elements as double whatever type the file declares; without the conversion,
  // at<double> on a float matrix would misread its memory.
  if (!m.empty()) m.convertTo(m, CV_64F);
  return m;
}

// Reads every value; the first problem met is kept, so the reason names the first key wrong.
class Reader {
 public:
  explicit Reader(const cv::FileStorage& storage) : m_storage(storage) {}
  const std::string& problem() const { return m_problem; }

  std::array<double, 9> cameraMatrix(const char* key) {
    const cv::Mat m = required(key);
    std::array<double, 9> values{};
    if (m.empty()) return values;
    if (m.rows != 3 || m.cols != 3 || !allFinite(m)) {
      return failed(key, " is not a 3 x 3 matrix of finite numbers", values);
    }
    if (!(m.at<double>(0, 0) > 0 && m.at<double>(1, 1) > 0)) {
      return failed(key, "'s focal lengths must be positive", values);
    }
    std::copy(m.begin<double>(), m.end<double>(), values.begin());
    return values;
  }

  std::vector<double> distortion(const char* key) {
    const cv::Mat m = required(key);
    if (m.empty()) return {};
    // A row and a column both serve, while a 2 x 2 matrix, though its total is 4, is turned away
    // because neither side is 1.
    if ((m.rows != 1 && m.cols != 1) || !isDistortionCount(int(m.total())) || !allFinite(m)) {
      return failed(key, " is not 4, 5, 8, 12 or 14 finite coefficients in a row", std::vector<double>{});
    }
    return {m.begin<double>(), m.end<double>()};
  }

  std::array<double, 9> rotation(const char* key) {
    cv::Mat m = required(key);
    std::array<double, 9> values{};
    if (m.empty()) return values;
    if (!allFinite(m)) return failed(key, " holds a value that is not a finite number", values);
    // The vector's direction is the axis and its length the angle in radians: (0, 0, pi/2) becomes
    // [0 -1 0; 1 0 0; 0 0 1]. The result replaces m, so the checks below run on both forms.
    if (m.total() == 3 && (m.rows == 1 || m.cols == 1)) {
      cv::Mat matrix;
      cv::Rodrigues(m.reshape(1, 3), matrix);
      m = matrix;
    }
    if (m.rows != 3 || m.cols != 3) {
      return failed(key, " is neither a 3 x 3 rotation nor a rotation vector of 3", values);
    }
    // NORM_INF takes the largest absolute element of R R^T - I. The determinant is needed beside
    // it: the mirroring diag(1, 1, -1) passes the first test exactly but has determinant -1.
    const double orthonormality = cv::norm(m * m.t(), cv::Mat::eye(3, 3, CV_64F), cv::NORM_INF);
    if (orthonormality > kRotationTolerance || std::abs(cv::determinant(m) - 1) > kRotationTolerance) {
      return failed(key, " is not a rotation (R R^T is not the identity, or det R is not 1)", values);
    }
    std::copy(m.begin<double>(), m.end<double>(), values.begin());
    return values;
  }

  std::array<double, 3> translation(const char* key) {
    const cv::Mat m = required(key);
    std::array<double, 3> values{};
    if (m.empty()) return values;
    if (m.total() != 3 || (m.rows != 1 && m.cols != 1) || !allFinite(m)) {
      return failed(key, " is not 3 finite numbers", values);
    }
    if (cv::norm(m) == 0) return failed(key, " is zero: the two cameras are in one place", values);
    std::copy(m.begin<double>(), m.end<double>(), values.begin());
    return values;
  }

  // image_width and image_height, else imageSize = [width, height]; both absent is fine.
  void frameSize(StereoCalibration& c) {
    if (!m_problem.empty()) return;
    const cv::FileNode width = m_storage["image_width"];
    const cv::FileNode height = m_storage["image_height"];
    const cv::FileNode size = m_storage["imageSize"];
    // One key of the pair is enough to choose this branch: the absent one reads as 0 in wholeAt
    // and is refused, so half a size never falls through to imageSize.
    if (!width.empty() || !height.empty()) {
      c.width = wholeAt(width, "image_width");
      c.height = wholeAt(height, "image_height");
    } else if (!size.empty()) {
      if (!size.isSeq() || size.size() != 2) {
        fail("imageSize", " is not [width, height]");
        return;
      }
      c.width = wholeAt(size[0], "imageSize's width");
      c.height = wholeAt(size[1], "imageSize's height");
    }
  }

 private:
  cv::Mat required(const char* key) {
    if (!m_problem.empty()) return {};
    const cv::Mat m = matrixAt(m_storage, key);
    if (m.empty()) fail(key, " is missing");
    return m;
  }

  std::optional<int32_t> wholeAt(const cv::FileNode& node, const std::string& what) {
    if (!m_problem.empty()) return std::nullopt;
    const double value = node.isInt() || node.isReal() ? double(node) : 0;
    // Negated so that NaN fails as well; the 0 given to a node that is not a number fails at the
    // lower bound, and the upper bound keeps the cast to int32_t in range. 1920.0 passes, 1920.5
    // does not.
    if (!(value >= 1 && value <= 1e6 && value == std::floor(value))) {
      fail(what, " must be a whole number of pixels of at least 1");
      return std::nullopt;
    }
    return static_cast<int32_t>(value);
  }

  void fail(const std::string& key, const std::string& what) {
    if (m_problem.empty()) m_problem = key + what;
  }

  // The problem kept, and the value read as absent.
  template <typename Value>
  Value failed(const std::string& key, const std::string& what, Value value) {
    fail(key, what);
    return value;
  }

  // Held by reference, so the storage must outlive the Reader; the decoder declares it first for
  // that.
  const cv::FileStorage& m_storage;
  std::string m_problem;
};

}  // namespace

StereoCalibrationLoad decodeStereoCalibration(std::span<const uint8_t> bytes, const std::string& name) {
  if (bytes.size() > kMaxBytes) return refuse(name, "larger than 1 MiB: not a stereo calibration");
  const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return refuse(name, "the file is empty");
  try {
    const cv::FileStorage storage(text, cv::FileStorage::READ | cv::FileStorage::MEMORY);
    if (!storage.isOpened()) return refuse(name, "not an OpenCV YAML, XML or JSON file");
    Reader reader(storage);
    StereoCalibration c;
    // The order of these reads decides which key the reason names: a file without D1 and T is
    // refused for D1.
    c.leftMatrix = reader.cameraMatrix("M1");
    c.leftDistortion = reader.distortion("D1");
    c.rightMatrix = reader.cameraMatrix("M2");
    c.rightDistortion = reader.distortion("D2");
    c.rotation = reader.rotation("R");
    c.translation = reader.translation("T");
    reader.frameSize(c);
    if (!reader.problem().empty()) return refuse(name, reader.problem());
    return {c, ""};
  } catch (const cv::Exception& error) {
    return refuse(name, "not an OpenCV YAML, XML or JSON file (" + printable(error.err) + ")");
  }
}

StereoCalibrationLoad loadStereoCalibrationFile(const std::string& path) {
  const io::FileBytes file = io::readFileBytes(path);
  if (!file.failure.accepted()) return {std::nullopt, file.failure.reason};
  return decodeStereoCalibration(file.bytes, path);
}

}  // namespace stereoprobe::rectify
