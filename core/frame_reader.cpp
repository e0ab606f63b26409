#include "core/frame_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/decimal.h"

namespace stereoprobe {

namespace {

constexpr int32_t kEndOfFile = -1;  // what getc gives past the end; stored as a sample
constexpr int32_t kBandRows = 32;   // rows read and transposed together (~200 KiB at 2048 wide)

// Fields of the header that the judgement needs, by byte offset.
constexpr size_t kPixelOffsetField = 10;
constexpr size_t kWidthField = 18;
constexpr size_t kHeightField = 22;
constexpr size_t kBitsPerPixelField = 28;
constexpr size_t kCompressionField = 30;
constexpr size_t kColoursUsedField = 46;

using Header = std::array<unsigned char, kPixelDataOffset>;

int32_t readInt32(const Header& header, size_t at) {
  const uint32_t bits = uint32_t{header[at]} | uint32_t{header[at + 1]} << 8 |
                        uint32_t{header[at + 2]} << 16 | uint32_t{header[at + 3]} << 24;
  return static_cast<int32_t>(bits);  // two's complement: a top-down height reads negative
}

int32_t readUint16(const Header& header, size_t at) {
  return int32_t{header[at]} | int32_t{header[at + 1]} << 8;
}

std::string text(int32_t value) { return decimalText(value); }

FrameVerdict refusal(LoadStatus status, int32_t width, int32_t height, std::string reason) {
  return {status, width, height, std::move(reason)};
}

std::string sizeReason(const char* what, int32_t value) {
  std::string reason = "unsupported: " + std::string(what) + " " + text(value);
  if (std::string_view(what) == "height" && value < 0) reason += " (top-down BMP)";
  return reason;
}

// The format fields that decide whether the rows at byte 54 really are the picture.
std::string formatProblem(const Header& header) {
  const int32_t bitsPerPixel = readUint16(header, kBitsPerPixelField);
  if (bitsPerPixel != 24) {
    return "unsupported: " + text(bitsPerPixel) + " bits per pixel (only 24-bit BMP files are read)";
  }
  const int32_t compression = readInt32(header, kCompressionField);
  if (compression != 0) return "unsupported: compressed BMP (method " + text(compression) + ")";
  const int32_t coloursUsed = readInt32(header, kColoursUsedField);
  if (coloursUsed != 0) return "unsupported: colour table of " + text(coloursUsed) + " entries";
  const int32_t pixelOffset = readInt32(header, kPixelOffsetField);
  if (pixelOffset != kPixelDataOffset) {
    return "unsupported: pixel data at byte " + text(pixelOffset) +
           ", not 54 (save as a 24-bit BMP with the 40-byte header, e.g. BMP3)";
  }
  return {};
}

}  // namespace

FrameFile::FrameFile(const std::string& path) : m_path(path) {
  errno = 0;
  m_stream = std::fopen(path.c_str(), "rb");
  if (m_stream == nullptr) m_openError = errno;
}

FrameFile::~FrameFile() {
  if (m_stream != nullptr) std::fclose(m_stream);
}

FrameVerdict FrameFile::judge(const TStereoPair& pair) {
  if (m_stream == nullptr) {
    return refusal(LoadStatus::Unreadable, 0, 0,
                   "cannot open " + m_path + ": " + std::strerror(m_openError));
  }
  Header header{};
  errno = 0;
  const size_t got = std::fread(header.data(), 1, header.size(), m_stream);
  if (std::ferror(m_stream)) {
    return refusal(LoadStatus::Unreadable, 0, 0,
                   "cannot read " + m_path + ": " + std::strerror(errno));
  }
  if (got < 2 || header[0] != 'B' || header[1] != 'M') {
    return refusal(LoadStatus::Unsupported, 0, 0, "not a BMP file (it does not begin with \"BM\")");
  }
  if (got < header.size()) {
    return refusal(LoadStatus::Unsupported, 0, 0,
                   "cut off: the file ends at byte " + std::to_string(got) +
                       ", inside the 54-byte BMP header");
  }
  const int32_t width = readInt32(header, kWidthField);
  const int32_t height = readInt32(header, kHeightField);
  if (width > pair.MaxFrameWidth) {
    return refusal(LoadStatus::TooLarge, width, height,
                   "too large: width " + text(width) + " above " + text(pair.MaxFrameWidth));
  }
  if (width < 1) return refusal(LoadStatus::Unsupported, width, height, sizeReason("width", width));
  if (height > pair.MaxFrameHeight) {
    return refusal(LoadStatus::TooLarge, width, height,
                   "too large: height " + text(height) + " above " + text(pair.MaxFrameHeight));
  }
  if (height < 1) {
    return refusal(LoadStatus::Unsupported, width, height, sizeReason("height", height));
  }
  std::string problem = formatProblem(header);
  if (!problem.empty()) return refusal(LoadStatus::Unsupported, width, height, std::move(problem));
  return {LoadStatus::Accepted, width, height, {}};
}

void FrameFile::readSamples(const FrameVerdict& accepted, TStereoPair& pair, Side side) {
  if (!accepted.accepted() || m_stream == nullptr) return;
  const int32_t width = accepted.width;
  const int32_t height = accepted.height;
  pair.FrameWidth = width;
  pair.FrameHeight = height;
  FrameSamples& samples = samplesOf(pair, side);

  // Rows lie in the file bottom row first, but the samples are stored column-major: transposing
  // a band of rows at a time keeps both the reads and the writes within a cache-sized block.
  const size_t rowBytes = size_t(3) * width + width % 4;
  std::vector<unsigned char> band(rowBytes * kBandRows);
  for (int32_t firstRow = 0; firstRow < height; firstRow += kBandRows) {
    const int32_t rows = std::min(kBandRows, height - firstRow);
    const size_t wanted = rowBytes * rows;
    const size_t got = std::fread(band.data(), 1, wanted, m_stream);
    for (int32_t x = 0; x < width; ++x) {
      int32_t* column = samples[x][firstRow].data();
      const size_t pixelAt = size_t(3) * x;
      for (int32_t row = 0; row < rows; ++row) {
        const size_t at = row * rowBytes + pixelAt;
        for (int c = 0; c < kChannels; ++c) {
          column[row * kChannels + c] = at + c < got ? int32_t{band[at + c]} : kEndOfFile;
        }
      }
    }
  }
}

FrameVerdict loadFrame(const std::string& path, TStereoPair& pair, Side side) {
  FrameFile file(path);
  FrameVerdict verdict = file.judge(pair);
  if (verdict.accepted()) file.readSamples(verdict, pair, side);
  return verdict;
}

}  // namespace stereoprobe
