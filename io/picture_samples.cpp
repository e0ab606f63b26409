#include "io/picture_samples.h"

#include <QColor>
#include <QRgba64>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "core/usable_cores.h"

namespace stereoprobe::io {

namespace {

// Picture rows transposed together, as the exact reader does it: a band of 16 rows of the
// widest picture stays in the cache while every column takes its 16 x 3 contiguous samples.
constexpr int32_t kBandRows = 16;

int32_t from16(uint16_t value) { return (int32_t{value} + 128) / 257; }

// Reads pixel x of one row as blue, green, red for each stored form.
struct ReadXrgb32 {  // RGB32, ARGB32 and their premultiplied twin: one 0xAARRGGBB word
  void operator()(const uchar* line, int32_t x, int32_t* out) const {
    uint32_t word;
    std::memcpy(&word, line + size_t(4) * x, sizeof word);
    out[0] = int32_t(word & 0xff);
    out[1] = int32_t((word >> 8) & 0xff);
    out[2] = int32_t((word >> 16) & 0xff);
  }
};

// Bytes at fixed places of a pixel of `kBytes` bytes: RGBA8888 (R,G,B at 0,1,2), RGB888, BGR888.
template <int32_t kBytes, int32_t kBlue, int32_t kGreen, int32_t kRed>
struct ReadBytes {
  void operator()(const uchar* line, int32_t x, int32_t* out) const {
    const uchar* pixel = line + size_t(kBytes) * x;
    out[0] = pixel[kBlue];
    out[1] = pixel[kGreen];
    out[2] = pixel[kRed];
  }
};

struct ReadGrey8 {
  void operator()(const uchar* line, int32_t x, int32_t* out) const {
    out[0] = out[1] = out[2] = line[x];
  }
};

struct ReadGrey16 {
  void operator()(const uchar* line, int32_t x, int32_t* out) const {
    uint16_t value;
    std::memcpy(&value, line + size_t(2) * x, sizeof value);
    out[0] = out[1] = out[2] = from16(value);
  }
};

struct ReadRgba64 {  // four native-endian 16-bit channels: red, green, blue, alpha
  void operator()(const uchar* line, int32_t x, int32_t* out) const {
    std::array<uint16_t, 4> channels;
    std::memcpy(channels.data(), line + size_t(8) * x, sizeof channels);
    out[0] = from16(channels[2]);
    out[1] = from16(channels[1]);
    out[2] = from16(channels[0]);
  }
};

struct ReadIndexed {  // the palette, looked up in a table of 256 blue-green-red triples
  std::array<std::array<int32_t, kChannels>, 256> colours{};
  explicit ReadIndexed(const QList<QRgb>& table) {
    for (qsizetype i = 0; i < std::min<qsizetype>(table.size(), 256); ++i) {
      colours[i] = {qBlue(table[i]), qGreen(table[i]), qRed(table[i])};
    }
  }
  void operator()(const uchar* line, int32_t x, int32_t* out) const {
    const auto& colour = colours[line[x]];
    out[0] = colour[0];
    out[1] = colour[1];
    out[2] = colour[2];
  }
};

// A picture this large has its columns shared among up to four threads. Writing the samples of
// a frame at the limit (36 MiB, column-major) is bound by memory, not by arithmetic, and each
// further core's loads and stores shorten it; below this, starting a thread costs more than it
// saves.
constexpr int64_t kSharedPixels = int64_t{512} * 512;
constexpr uint32_t kMostThreads = 4;

template <typename Read>
void transposeColumns(const QImage& picture, SampleColumns samples, const Read& read,
                      int32_t firstColumn, int32_t endColumn) {
  const int32_t height = picture.height();
  for (int32_t firstRow = 0; firstRow < height; firstRow += kBandRows) {
    const int32_t rows = std::min(kBandRows, height - firstRow);
    std::array<const uchar*, kBandRows> lines{};
    for (int32_t row = 0; row < rows; ++row) {
      lines[row] = picture.constScanLine(height - 1 - (firstRow + row));  // y counts from below
    }
    for (int32_t x = firstColumn; x < endColumn; ++x) {
      int32_t* column = samples.at(x, firstRow);
      for (int32_t row = 0; row < rows; ++row, column += kChannels) read(lines[row], x, column);
    }
  }
}

template <typename Read>
void transpose(const QImage& picture, SampleColumns samples, const Read& read) {
  const int32_t width = picture.width();
  const uint32_t threads = int64_t{width} * picture.height() < kSharedPixels
                               ? 1
                               : uint32_t(std::clamp(usableCores(), 1, int32_t(kMostThreads)));
  // Part k takes columns [k * width / threads, (k + 1) * width / threads); part 0 is this
  // thread's, and a part whose thread cannot be had is done here too.
  auto part = [&](uint32_t k) {
    transposeColumns(picture, samples, read, int32_t(int64_t{width} * k / threads),
                     int32_t(int64_t{width} * (k + 1) / threads));
  };
  std::vector<std::thread> helpers;
  for (uint32_t k = 1; k < threads; ++k) {
    try {
      helpers.emplace_back(part, k);
    } catch (const std::system_error&) {
      part(k);
    }
  }
  part(0);
  for (std::thread& helper : helpers) helper.join();
}

// The 8-bit form Qt converts the rare formats into before they are read.
QImage::Format commonForm(const QImage& picture) {
  return picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
}

}  // namespace

void storePictureSamples(const QImage& picture, FrameSamples& samples) {
  storePictureSamples(picture, columnsOf(samples));
}

void storePictureSamples(const QImage& picture, SampleColumns samples) {
  switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return transpose(picture, samples, ReadXrgb32{});
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return transpose(picture, samples, ReadBytes<4, 2, 1, 0>{});
    case QImage::Format_RGB888:
      return transpose(picture, samples, ReadBytes<3, 2, 1, 0>{});
    case QImage::Format_BGR888:
      return transpose(picture, samples, ReadBytes<3, 0, 1, 2>{});
    case QImage::Format_Grayscale8:
      return transpose(picture, samples, ReadGrey8{});
    case QImage::Format_Grayscale16:
      return transpose(picture, samples, ReadGrey16{});
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
      return transpose(picture, samples, ReadRgba64{});
    case QImage::Format_Indexed8:
      return transpose(picture, samples, ReadIndexed(picture.colorTable()));
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
      // Qt keeps the two-colour table as it is when it widens the bits to bytes.
      const QImage bytes = picture.convertToFormat(QImage::Format_Indexed8);
      return transpose(bytes, samples, ReadIndexed(bytes.colorTable()));
    }
    default:
      return transpose(picture.convertToFormat(commonForm(picture)), samples, ReadXrgb32{});
  }
}

namespace {

template <typename Read>
void storeRows(const QImage& picture, FramePlanes& planes, const Read& read) {
  const int32_t width = picture.width();
  const int32_t height = picture.height();
  planes.resize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    const uchar* line = picture.constScanLine(height - 1 - y);  // y counts from below
    int16_t* blue = planes.row(0, y);
    int16_t* green = planes.row(1, y);
    int16_t* red = planes.row(2, y);
    for (int32_t x = 0; x < width; ++x) {
      int32_t sample[kChannels];
      read(line, x, sample);
      blue[x] = static_cast<int16_t>(sample[0]);
      green[x] = static_cast<int16_t>(sample[1]);
      red[x] = static_cast<int16_t>(sample[2]);
    }
  }
}

}  // namespace

void storePictureSamples(const QImage& picture, FramePlanes& planes) {
  switch (picture.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
      return storeRows(picture, planes, ReadXrgb32{});
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
      return storeRows(picture, planes, ReadBytes<4, 2, 1, 0>{});
    case QImage::Format_RGB888:
      return storeRows(picture, planes, ReadBytes<3, 2, 1, 0>{});
    case QImage::Format_BGR888:
      return storeRows(picture, planes, ReadBytes<3, 0, 1, 2>{});
    case QImage::Format_Grayscale8:
      return storeRows(picture, planes, ReadGrey8{});
    case QImage::Format_Grayscale16:
      return storeRows(picture, planes, ReadGrey16{});
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
      return storeRows(picture, planes, ReadRgba64{});
    case QImage::Format_Indexed8:
      return storeRows(picture, planes, ReadIndexed(picture.colorTable()));
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
      const QImage bytes = picture.convertToFormat(QImage::Format_Indexed8);
      return storeRows(bytes, planes, ReadIndexed(bytes.colorTable()));
    }
    default:
      return storeRows(picture.convertToFormat(commonForm(picture)), planes, ReadXrgb32{});
  }
}

std::array<int32_t, kChannels> pictureSample(const QImage& picture, int32_t x, int32_t y) {
  const int32_t row = picture.height() - 1 - y;
  switch (picture.format()) {
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64: {
      const QRgba64 colour = picture.pixelColor(x, row).rgba64();
      return {from16(colour.blue()), from16(colour.green()), from16(colour.red())};
    }
    case QImage::Format_RGBA64_Premultiplied: {
      // pixelColor would un-premultiply; the stored channels are what the rule reads.
      QRgba64 colour;
      std::memcpy(&colour, picture.constScanLine(row) + size_t(8) * x, sizeof colour);
      return {from16(colour.blue()), from16(colour.green()), from16(colour.red())};
    }
    default:
      break;
  }
  // pixel() gives 8-bit formats as stored, premultiplied ones included, and a palette's colour.
  const bool storedAsIs = picture.depth() <= 8 ||
                          picture.format() == QImage::Format_RGB32 ||
                          picture.format() == QImage::Format_ARGB32 ||
                          picture.format() == QImage::Format_ARGB32_Premultiplied ||
                          picture.format() == QImage::Format_RGBX8888 ||
                          picture.format() == QImage::Format_RGBA8888 ||
                          picture.format() == QImage::Format_RGBA8888_Premultiplied ||
                          picture.format() == QImage::Format_RGB888 ||
                          picture.format() == QImage::Format_BGR888;
  const QRgb colour = storedAsIs ? picture.pixel(x, row)
                                 : picture.convertToFormat(commonForm(picture)).pixel(x, row);
  return {qBlue(colour), qGreen(colour), qRed(colour)};
}

}  // namespace stereoprobe::io
