#include "io/ground_truth.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "core/page_memory.h"
#include "io/file_bytes.h"

namespace stereoprobe::io {

namespace {

constexpr double kPfmDefaultScale = 1.0;
constexpr double kPng8DefaultScale = 1.0;
constexpr double kPng16DefaultScale = 256.0;  // KITTI stores 256 x the disparity
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";
constexpr size_t kMaxSizeDigits = 9;   // keeps a width or height field inside int32_t
constexpr size_t kMaxTokenChars = 64;  // a float in any ordinary notation fits

std::string sizeText(int32_t width, int32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

TruthLoad refuse(const std::string& name, TruthCause cause, const std::string& why) {
  TruthLoad load;
  load.reason = "cannot read " + name + ": " + why;
  load.cause = cause;
  return load;
}

TruthLoad loadedTruth(engine::GroundTruth truth) {
  TruthLoad load;
  load.truth = std::move(truth);
  return load;
}

// Limits first, then the frames' size: both before a single value is read or allocated.
std::optional<TruthLoad> sizeProblem(const std::string& name, int32_t width, int32_t height,
                                     const TruthOptions& options) {
  std::optional<TruthLoad> refused;
  if (width < 1 || height < 1) {
    refused = refuse(name, TruthCause::BadSize, sizeText(width, height) + " is not a picture size");
  } else if (width > kMaxTruthWidth || height > kMaxTruthHeight) {
    refused = refuse(name, TruthCause::TooLarge,
                     sizeText(width, height) + " is larger than " + sizeText(kMaxTruthWidth, kMaxTruthHeight));
  } else if (options.expectedSize &&
             (options.expectedSize->width != width || options.expectedSize->height != height)) {
    refused = refuse(name, TruthCause::WrongSize,
                     sizeText(options.expectedSize->width, options.expectedSize->height) + " expected, " +
                         sizeText(width, height) + " found");
    refused->expected = *options.expectedSize;
  }
  if (refused) refused->size = {width, height};
  return refused;
}

std::optional<TruthLoad> scaleProblem(const std::string& name, const TruthOptions& options) {
  if (options.scale && !(std::isfinite(*options.scale) && *options.scale > 0)) {
    return refuse(name, TruthCause::BadScale, "the scale must be a positive number");
  }
  return std::nullopt;
}

// A stored value that is unknown in its form becomes NaN; any other becomes value / scale.
float truthValue(double stored, bool known, double scale) {
  return known ? static_cast<float>(stored / scale) : std::numeric_limits<float>::quiet_NaN();
}

// The PFM header, read token by token. Tokens are separated by runs of whitespace; after the
// scale comes exactly one whitespace byte, since the first float may begin with a byte that
// looks like whitespace.
class PfmHeader {
 public:
  explicit PfmHeader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

  // The next run of non-whitespace bytes, cut at kMaxTokenChars: a longer one is wrong anyway,
  // and the cut keeps a reason that quotes it short.
  std::string_view token() {
    while (m_pos < m_bytes.size() && isSpace(m_bytes[m_pos])) ++m_pos;
    const size_t start = m_pos;
    while (m_pos < m_bytes.size() && !isSpace(m_bytes[m_pos]) && m_pos - start < kMaxTokenChars) {
      ++m_pos;
    }
    return {reinterpret_cast<const char*>(m_bytes.data()) + start, m_pos - start};
  }
  // True when one whitespace byte ends the header here.
  bool endLine() {
    if (m_pos >= m_bytes.size() || !isSpace(m_bytes[m_pos])) return false;
    ++m_pos;
    return true;
  }
  size_t position() const { return m_pos; }

 private:
  static bool isSpace(uint8_t c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

  std::span<const uint8_t> m_bytes;
  size_t m_pos = 2;  // after the magic
};

std::optional<int32_t> sizeField(std::string_view text) {
  // Digits only: from_chars would take a minus sign.
  if (text.empty() || text.size() > kMaxSizeDigits || text[0] < '0' || text[0] > '9') {
    return std::nullopt;
  }
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> scaleField(std::string_view text) {
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

float floatAt(const uint8_t* at, bool littleEndian) {
  uint32_t bits = 0;
  std::memcpy(&bits, at, sizeof bits);
  if (littleEndian != (std::endian::native == std::endian::little)) {
    bits = (bits >> 24) | ((bits >> 8) & 0xff00u) | ((bits << 8) & 0xff0000u) | (bits << 24);
  }
  return std::bit_cast<float>(bits);
}

// Room for a truth's values on pages mapped in one call rather than faulted in one by one (an
// evaluation reads a truth per scene); the values are appended, not written over zeros first.
std::vector<float> truthRoom(size_t pixels) {
  std::vector<float> values;
  reserveOnPages(values, pixels);
  return values;
}

TruthLoad decodePfm(std::span<const uint8_t> bytes, const std::string& name,
                    const TruthOptions& options) {
  const int32_t channels = bytes[1] == 'F' ? 3 : 1;
  PfmHeader header(bytes);
  const std::string_view widthText = header.token();
  const std::string_view heightText = header.token();
  const std::string_view scaleText = header.token();
  if (scaleText.empty() || !header.endLine()) return refuse(name, TruthCause::Damaged, "the PFM header is cut short");
  const std::optional<int32_t> width = sizeField(widthText);
  const std::optional<int32_t> height = sizeField(heightText);
  if (!width || !height) {
    return refuse(name, TruthCause::Damaged, "the PFM size \"" + std::string(widthText) + " " +
                            std::string(heightText) + "\" is not two whole numbers");
  }
  const std::optional<double> fileScale = scaleField(scaleText);
  if (!fileScale || !std::isfinite(*fileScale) || *fileScale == 0) {
    return refuse(name, TruthCause::Damaged, "the PFM scale \"" + std::string(scaleText) +
                            "\" is not a non-zero number, so the byte order is unknown");
  }
  if (auto refused = sizeProblem(name, *width, *height, options)) return *refused;

  const size_t pixels = size_t(*width) * size_t(*height);
  const size_t needed = pixels * size_t(channels) * sizeof(float);
  const size_t found = bytes.size() - header.position();
  if (found != needed) {
    return refuse(name, TruthCause::Damaged, sizeText(*width, *height) + (channels == 3 ? " colour" : " grey") +
                            " PFM needs " + std::to_string(needed) + " bytes of data, " +
                            std::to_string(found) + " found");
  }
  const bool littleEndian = *fileScale < 0;
  const double scale = options.scale.value_or(kPfmDefaultScale);
  engine::GroundTruth truth{*width, *height, truthRoom(pixels)};
  const uint8_t* data = bytes.data() + header.position();
  // Rows are stored bottom row first, as the engine keeps them.
  for (size_t k = 0; k < pixels; ++k) {
    const float stored = floatAt(data + k * size_t(channels) * sizeof(float), littleEndian);
    truth.disparity.push_back(truthValue(stored, std::isfinite(stored), scale));
  }
  return loadedTruth(std::move(truth));
}

bool isSixteenBit(QImage::Format format) {
  return format == QImage::Format_Grayscale16 || format == QImage::Format_RGBA64 ||
         format == QImage::Format_RGBX64 || format == QImage::Format_RGBA64_Premultiplied;
}

// The first channel at full depth. A premultiplied 16-bit picture is made plain first, which
// leaves every pixel of full opacity (all a map ever holds) exactly as stored.
void readPngValues(QImage image, double scale, engine::GroundTruth& truth) {
  const bool grey16 = image.format() == QImage::Format_Grayscale16;
  const bool colour16 = isSixteenBit(image.format()) && !grey16;
  if (colour16) image.convertTo(QImage::Format_RGBA64);
  if (!isSixteenBit(image.format()) && image.format() != QImage::Format_Grayscale8) {
    image.convertTo(QImage::Format_ARGB32);
  }
  for (int32_t qtRow = 0; qtRow < truth.height; ++qtRow) {
    const uchar* line = image.constScanLine(qtRow);
    // QImage row 0 is the top row; the truth's row 0 is the bottom one.
    float* out = truth.disparity.data() + size_t(truth.height - 1 - qtRow) * size_t(truth.width);
    for (int32_t x = 0; x < truth.width; ++x) {
      uint32_t stored = 0;
      if (grey16) stored = reinterpret_cast<const quint16*>(line)[x];
      else if (colour16) stored = reinterpret_cast<const QRgba64*>(line)[x].red();
      else if (image.format() == QImage::Format_Grayscale8) stored = line[x];
      else stored = uint32_t(qRed(reinterpret_cast<const QRgb*>(line)[x]));
      out[x] = truthValue(stored, stored != 0, scale);
    }
  }
}

TruthLoad decodePng(std::span<const uint8_t> bytes, const std::string& name,
                    const TruthOptions& options) {
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "png");
  reader.setAutoTransform(false);
  const QSize size = reader.size();
  if (!size.isValid()) return refuse(name, TruthCause::Damaged, "the PNG header is damaged");
  if (auto refused = sizeProblem(name, size.width(), size.height(), options)) return *refused;

  const QImage image = reader.read();
  if (image.isNull()) {
    return refuse(name, TruthCause::Damaged, "the PNG cannot be decoded (" + reader.errorString().toStdString() + ")");
  }
  if (image.width() != size.width() || image.height() != size.height()) {
    return refuse(name, TruthCause::Damaged, "the PNG decodes to another size than its header gives");
  }
  const double defaultScale = isSixteenBit(image.format()) ? kPng16DefaultScale : kPng8DefaultScale;
  const size_t pixels = size_t(size.width()) * size_t(size.height());
  engine::GroundTruth truth{size.width(), size.height(), truthRoom(pixels)};
  truth.disparity.resize(pixels);
  readPngValues(image, options.scale.value_or(defaultScale), truth);
  return loadedTruth(std::move(truth));
}

}  // namespace

TruthLoad decodeGroundTruth(std::span<const uint8_t> bytes, const std::string& name,
                            const TruthOptions& options) {
  if (auto refused = scaleProblem(name, options)) return *refused;
  const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                               std::min(bytes.size(), kPngSignature.size()));
  // "PF" alone is a PFM header cut short; "PFx" is no PFM at all.
  const bool pfmMagic =
      start.size() >= 2 && start[0] == 'P' && (start[1] == 'f' || start[1] == 'F') &&
      (start.size() == 2 || std::string_view(" \n\r\t").find(start[2]) != std::string_view::npos);
  if (pfmMagic) return decodePfm(bytes, name, options);
  if (start == kPngSignature) return decodePng(bytes, name, options);
  if (bytes.empty()) return refuse(name, TruthCause::Empty, "the file is empty");
  return refuse(name, TruthCause::NotATruth, "not a PFM or PNG file");
}

TruthLoad loadGroundTruthFile(const std::string& path, const TruthOptions& options) {
  const FileBytes file = readFileBytes(path);
  if (!file.failure.accepted()) {
    TruthLoad refused;
    refused.reason = file.failure.reason;
    refused.cause = TruthCause::File;
    refused.file = file.failure;
    return refused;
  }
  return decodeGroundTruth(file.bytes, path, options);
}

}  // namespace stereoprobe::io
