#include "core/frame_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/decimal.h"

namespace stereoprobe {

namespace {

constexpr int32_t kEndOfFile = -1;  // what getc gives past the end; stored as a sample
// Rows read and transposed together. A band of 16 rows of the widest frame (96 KiB) stays in
// the cache while every column takes its 16 x 3 contiguous samples from it; measured faster
// than bands of 4, 8, 32 or 128 rows.
constexpr int32_t kBandRows = 16;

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

FrameVerdict refusal(LoadStatus status, LoadCause cause, int32_t detail, int32_t width,
                     int32_t height, std::string reason) {
  return {status, width, height, std::move(reason), cause, detail};
}

FrameVerdict unsupported(LoadCause cause, int32_t detail, int32_t width, int32_t height,
                         std::string reason) {
  return refusal(LoadStatus::Unsupported, cause, detail, width, height, std::move(reason));
}

std::string sizeReason(const char* what, int32_t value) {
  std::string reason = "unsupported: " + std::string(what) + " " + text(value);
  if (std::string_view(what) == "height" && value < 0) reason += " (top-down BMP)";
  return reason;
}

// The format fields that decide whether the rows at byte 54 really are the picture.
FrameVerdict formatProblem(const Header& header, int32_t width, int32_t height) {
  const int32_t bitsPerPixel = readUint16(header, kBitsPerPixelField);
  if (bitsPerPixel != 24) {
    return unsupported(LoadCause::BitsPerPixel, bitsPerPixel, width, height,
                       "unsupported: " + text(bitsPerPixel) +
                           " bits per pixel (only 24-bit BMP files are read)");
  }
  const int32_t compression = readInt32(header, kCompressionField);
  if (compression != 0) {
    return unsupported(LoadCause::Compressed, compression, width, height,
                       "unsupported: compressed BMP (method " + text(compression) + ")");
  }
  const int32_t coloursUsed = readInt32(header, kColoursUsedField);
  if (coloursUsed != 0) {
    return unsupported(LoadCause::ColourTable, coloursUsed, width, height,
                       "unsupported: colour table of " + text(coloursUsed) + " entries");
  }
  const int32_t pixelOffset = readInt32(header, kPixelOffsetField);
  if (pixelOffset != kPixelDataOffset) {
    return unsupported(LoadCause::PixelOffset, pixelOffset, width, height,
                       "unsupported: pixel data at byte " + text(pixelOffset) +
                           ", not 54 (save as a 24-bit BMP with the 40-byte header, e.g. BMP3)");
  }
  return {LoadStatus::Accepted, width, height, {}, LoadCause::None, 0};
}

// Writes `rows` file rows starting at frame row firstRow into the column-major samples. A full
// band has a fixed row count, which lets the compiler unroll the inner loop.
template <int32_t kRows>
void transposeRows(const unsigned char* __restrict band, size_t rowBytes, int32_t rows,
                   int32_t width, SampleColumns samples, int32_t firstRow) {
  const int32_t count = kRows > 0 ? kRows : rows;
  for (int32_t x = 0; x < width; ++x) {
    int32_t* __restrict column = samples.at(x, firstRow);
    const unsigned char* pixel = band + size_t(3) * x;
    for (int32_t row = 0; row < count; ++row, column += kChannels, pixel += rowBytes) {
      // One 4-byte load per pixel; the band carries a spare byte so the last pixel's is safe.
      uint32_t bytes;
      std::memcpy(&bytes, pixel, sizeof bytes);
      column[0] = static_cast<int32_t>(bytes & 0xff);
      column[1] = static_cast<int32_t>((bytes >> 8) & 0xff);
      column[2] = static_cast<int32_t>((bytes >> 16) & 0xff);
    }
  }
}

void transposeBand(const unsigned char* band, size_t rowBytes, int32_t rows, int32_t width,
                   SampleColumns samples, int32_t firstRow) {
  if (rows == kBandRows) {
    transposeRows<kBandRows>(band, rowBytes, rows, width, samples, firstRow);
  } else {
    transposeRows<0>(band, rowBytes, rows, width, samples, firstRow);
  }
}

// The band in which the file ended: the `got` bytes it holds, then -1 for every sample after.
void transposeCutOffBand(const unsigned char* band, size_t got, size_t rowBytes, int32_t rows,
                         int32_t width, SampleColumns samples, int32_t firstRow) {
  for (int32_t x = 0; x < width; ++x) {
    int32_t* column = samples.at(x, firstRow);
    for (int32_t row = 0; row < rows; ++row) {
      const size_t at = row * rowBytes + size_t(3) * x;
      for (int c = 0; c < kChannels; ++c) {
        column[row * kChannels + c] = at + c < got ? int32_t{band[at + c]} : kEndOfFile;
      }
    }
  }
}

}  // namespace

// The cause a failed open or read gives the caller, from the system's error number.
LoadCause systemCause(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return LoadCause::NotFound;
    case EACCES:
    case EPERM:
      return LoadCause::NoPermission;
    case EISDIR:
      return LoadCause::IsDirectory;
    default:
      return LoadCause::ReadError;
  }
}

FrameFile::FrameFile(const std::string& path) : m_path(path) {
  // Non-blocking, so that a named pipe or a terminal chosen by mistake cannot hang the window:
  // opening a pipe without a writer would wait for one, and reading one without data would wait
  // for data. Regular files ignore the flag; a pipe reads as empty, a terminal as unreadable.
  errno = 0;
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  m_stream = descriptor < 0 ? nullptr : fdopen(descriptor, "rb");
  if (m_stream == nullptr) {
    m_openError = errno;
    if (descriptor >= 0) close(descriptor);
  }
}

FrameFile::~FrameFile() {
  if (m_stream != nullptr) std::fclose(m_stream);
}

FrameVerdict FrameFile::judge(const TStereoPair& pair) {
  if (m_stream == nullptr) {
    return refusal(LoadStatus::Unreadable, systemCause(m_openError), m_openError, 0, 0,
                   "cannot open " + m_path + ": " + std::strerror(m_openError));
  }
  Header header{};
  errno = 0;
  const size_t got = std::fread(header.data(), 1, header.size(), m_stream);
  if (std::ferror(m_stream)) {
    const int error = errno;
    return refusal(LoadStatus::Unreadable, systemCause(error), error, 0, 0,
                   "cannot read " + m_path + ": " + std::strerror(error));
  }
  return judgeBmpHeader(std::span<const uint8_t>(header.data(), got), pair);
}

void FrameFile::readSamples(const FrameVerdict& accepted, TStereoPair& pair, Side side) {
  if (!accepted.accepted() || m_stream == nullptr) return;
  const int32_t width = accepted.width;
  const int32_t height = accepted.height;
  pair.FrameWidth = width;
  pair.FrameHeight = height;
  const SampleColumns samples = columnsOf(samplesOf(pair, side));

  // Rows lie in the file bottom row first, but the samples are stored column-major: transposing
  // a band of rows at a time keeps both the reads and the writes within a cache-sized block.
  const size_t rowBytes = size_t(3) * width + width % 4;
  std::vector<unsigned char> band(rowBytes * kBandRows + 1);
  for (int32_t firstRow = 0; firstRow < height; firstRow += kBandRows) {
    const int32_t rows = std::min(kBandRows, height - firstRow);
    const size_t wanted = rowBytes * rows;
    const size_t got = std::fread(band.data(), 1, wanted, m_stream);
    if (got == wanted) {
      transposeBand(band.data(), rowBytes, rows, width, samples, firstRow);
    } else {
      transposeCutOffBand(band.data(), got, rowBytes, rows, width, samples, firstRow);
    }
  }
}

FrameVerdict judgeBmpHeader(std::span<const uint8_t> firstBytes, const TStereoPair& pair) {
  return judgeBmpHeader(firstBytes, limitsOf(pair));
}

FrameVerdict judgeBmpHeader(std::span<const uint8_t> firstBytes, const FrameLimits& limits) {
  const size_t got = std::min(firstBytes.size(), size_t{kPixelDataOffset});
  Header header{};
  std::copy_n(firstBytes.begin(), got, header.begin());
  if (got < 2 || header[0] != 'B' || header[1] != 'M') {
    return unsupported(LoadCause::NotAPicture, 0, 0, 0,
                       "not a BMP file (it does not begin with \"BM\")");
  }
  if (got < header.size()) {
    return unsupported(LoadCause::CutOffHeader, static_cast<int32_t>(got), 0, 0,
                       "cut off: the file ends at byte " + std::to_string(got) +
                           ", inside the 54-byte BMP header");
  }
  const int32_t width = readInt32(header, kWidthField);
  const int32_t height = readInt32(header, kHeightField);
  if (width > limits.maxWidth) {
    return refusal(LoadStatus::TooLarge, LoadCause::TooLarge, limits.maxWidth, width, height,
                   "too large: width " + text(width) + " above " + text(limits.maxWidth));
  }
  if (width < 1) {
    return unsupported(LoadCause::BadSize, 0, width, height, sizeReason("width", width));
  }
  if (height > limits.maxHeight) {
    return refusal(LoadStatus::TooLarge, LoadCause::TooLarge, limits.maxHeight, width, height,
                   "too large: height " + text(height) + " above " + text(limits.maxHeight));
  }
  if (height < 1) {
    return unsupported(LoadCause::BadSize, 0, width, height, sizeReason("height", height));
  }
  return formatProblem(header, width, height);
}

namespace {

void readBmpColumns(std::span<const uint8_t> file, int32_t width, int32_t height,
                    SampleColumns samples) {
  // The same bands as from a stream, read in place: only a band that ends exactly at the end of
  // the bytes is copied, to give the last pixel's 4-byte load its spare byte.
  const size_t rowBytes = size_t(3) * width + width % 4;
  std::vector<unsigned char> lastBand;
  for (int32_t firstRow = 0; firstRow < height; firstRow += kBandRows) {
    const int32_t rows = std::min(kBandRows, height - firstRow);
    const size_t wanted = rowBytes * rows;
    const size_t start = kPixelDataOffset + rowBytes * firstRow;
    const size_t got = file.size() > start ? std::min(file.size() - start, wanted) : 0;
    const unsigned char* band = file.data() + std::min(start, file.size());
    if (got == wanted && file.size() - start > wanted) {
      transposeBand(band, rowBytes, rows, width, samples, firstRow);
    } else if (got == wanted) {
      lastBand.assign(band, band + got);
      lastBand.push_back(0);
      transposeBand(lastBand.data(), rowBytes, rows, width, samples, firstRow);
    } else {
      transposeCutOffBand(band, got, rowBytes, rows, width, samples, firstRow);
    }
  }
}

}  // namespace

void readBmpSamples(std::span<const uint8_t> file, const FrameVerdict& accepted,
                    TStereoPair& pair, Side side) {
  if (!accepted.accepted()) return;
  pair.FrameWidth = accepted.width;
  pair.FrameHeight = accepted.height;
  readBmpColumns(file, accepted.width, accepted.height, columnsOf(samplesOf(pair, side)));
}

void readBmpSamples(std::span<const uint8_t> file, const FrameVerdict& accepted,
                    FramePlanes& planes) {
  if (!accepted.accepted()) return;
  const int32_t width = accepted.width;
  const int32_t height = accepted.height;
  planes.resize(width, height);
  // A file row is a plane row: the bytes of pixel x are its blue, green and red.
  const size_t rowBytes = size_t(3) * width + width % 4;
  const size_t pixelBytes = size_t(3) * width;
  for (int32_t y = 0; y < height; ++y) {
    const size_t start = kPixelDataOffset + rowBytes * y;
    const size_t got = file.size() > start ? std::min(file.size() - start, pixelBytes) : 0;
    const uint8_t* bytes = file.data() + std::min(start, file.size());
    int16_t* channels[kChannels] = {planes.row(0, y), planes.row(1, y), planes.row(2, y)};
    if (got == pixelBytes) {
      for (int32_t x = 0; x < width; ++x) {
        channels[0][x] = bytes[3 * x];
        channels[1][x] = bytes[3 * x + 1];
        channels[2][x] = bytes[3 * x + 2];
      }
      continue;
    }
    for (int32_t x = 0; x < width; ++x) {
      for (int c = 0; c < kChannels; ++c) {
        const size_t at = size_t(3) * x + c;
        channels[c][x] = static_cast<int16_t>(at < got ? int32_t{bytes[at]} : kEndOfFile);
      }
    }
  }
}

void readBmpSamples(std::span<const uint8_t> file, const FrameVerdict& accepted,
                    FrameBuffer& frame) {
  if (!accepted.accepted()) return;
  frame.resize(accepted.width, accepted.height);
  readBmpColumns(file, accepted.width, accepted.height, frame.columns());
}

FrameVerdict loadFrame(const std::string& path, TStereoPair& pair, Side side) {
  FrameFile file(path);
  FrameVerdict verdict = file.judge(pair);
  if (verdict.accepted()) file.readSamples(verdict, pair, side);
  return verdict;
}

}  // namespace stereoprobe
