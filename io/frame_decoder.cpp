#include "io/frame_decoder.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <set>
#include <type_traits>

#include "core/decimal.h"
#include "core/page_memory.h"
#include "io/picture_samples.h"

namespace stereoprobe::io {

namespace {

FrameVerdict refused(LoadStatus status, LoadCause cause, int32_t detail, QSize size,
                     std::string reason) {
  return {status, size.width(), size.height(), std::move(reason), cause, detail};
}

// The exact reader's verdict with its reason naming the file, as every reason here does.
FrameVerdict naming(FrameVerdict verdict, const std::string& name) {
  verdict.reason = name + ": " + verdict.reason;
  return verdict;
}

// Qt's messages may carry a line break; a reason is one line.
std::string oneLine(const QString& text) {
  std::string line = text.toStdString();
  std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return line;
}

// The size limits of the pair, judged in the exact reader's order and words.
FrameVerdict judgeSize(QSize size, const std::string& name, const FrameLimits& limits) {
  const int32_t width = size.width();
  const int32_t height = size.height();
  if (width > limits.maxWidth) {
    return refused(LoadStatus::TooLarge, LoadCause::TooLarge, limits.maxWidth, size,
                   name + ": too large: width " + decimalText(width) + " above " +
                       decimalText(limits.maxWidth));
  }
  if (height > limits.maxHeight) {
    return refused(LoadStatus::TooLarge, LoadCause::TooLarge, limits.maxHeight, size,
                   name + ": too large: height " + decimalText(height) + " above " +
                       decimalText(limits.maxHeight));
  }
  if (width < 1 || height < 1) {
    return refused(LoadStatus::Unsupported, LoadCause::BadSize, 0, size,
                   name + ": unsupported: size " + decimalText(width) + " x " +
                       decimalText(height));
  }
  return {LoadStatus::Accepted, width, height, {}, LoadCause::None, 0};
}

QByteArray viewOf(std::span<const uint8_t> bytes) {
  // No copy: the reader only reads, and the bytes outlive it.
  return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                 static_cast<qsizetype>(bytes.size()));
}

// The size the picture will have once its orientation tag is applied, from the header alone.
// Qt gives a top-down BMP's height as the header holds it, negative.
QSize orientedSize(const QImageReader& reader) {
  QSize stored = reader.size();
  if (stored.width() > 0 && stored.height() < 0 && stored.height() > INT32_MIN) {
    stored.setHeight(-stored.height());
  }
  return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
             ? stored.transposed()
             : stored;
}

// A picture of `size` and `format` over memory of its own (see PageBlock): zero-filled, and
// mapped before the reader writes it, which in a fresh process saves a fault every 4 KiB (a
// frame of 1282 x 1110 in 32 bits: 1,400 of them, some 18 ms). The picture frees the memory.
QImage canvasOnPages(QSize size, QImage::Format format) {
  const int32_t depth = QImage::toPixelFormat(format).bitsPerPixel();
  const qsizetype bytesPerLine = (qsizetype(size.width()) * depth + 31) / 32 * 4;  // 32-bit rows
  auto memory = std::make_unique<PageBlock>(size_t(bytesPerLine) * size_t(size.height()));
  QImage canvas(reinterpret_cast<uchar*>(memory->data()), size.width(), size.height(),
                bytesPerLine, format, [](void* block) { delete static_cast<PageBlock*>(block); },
                memory.get());
  if (!canvas.isNull()) memory.release();  // the picture owns it now
  return canvas;
}

// The picture a reader decodes into: one of the announced size and form, which the readers keep
// when the file is what its header says. Some of Qt's readers (BMP and the icon forms built on
// it) leave the rows of a cut-off file as the memory held them, which would make the samples of
// the same file differ from load to load: the canvas is zero-filled, so they read the same every
// time. A reader that turns the picture makes its own.
QImage blankCanvas(const QImageReader& reader, QSize announced) {
  if (!announced.isValid() || reader.transformation() != QImageIOHandler::TransformationNone) {
    return {};
  }
  const QImage::Format format = reader.imageFormat();
  if (format == QImage::Format_Invalid) return {};
  return canvasOnPages(announced, format);
}

// Qt's decoding of a file in the exact reader's form, for display only; over a blank canvas like
// every BMP Qt reads, so that a cut-off file shows the same picture at every load.
QImage exactPicture(std::span<const uint8_t> bytes) {
  QByteArray data = viewOf(bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "bmp");
  QImage picture = blankCanvas(reader, orientedSize(reader));
  if (!reader.read(&picture)) return {};
  return picture;
}

// Everything but the exact reader's form: one decoding by Qt gives the picture and, later, the
// samples. `exactRefusal` is the exact reader's verdict on a file that begins with "BM"; its
// reason is the more useful one when Qt cannot read the file either.
DecodedFrame decodeWithQt(std::span<const uint8_t> bytes, const std::string& name,
                          const FrameLimits& limits, const FrameVerdict* exactRefusal) {
  DecodedFrame frame;
  QByteArray data = viewOf(bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  if (!reader.canRead()) {
    if (exactRefusal != nullptr) {
      frame.verdict = naming(*exactRefusal, name);
    } else {
      frame.verdict = refused(LoadStatus::Unsupported, LoadCause::NotAPicture, 0, {0, 0},
                              name + (bytes.empty() ? ": the file is empty"
                                                    : ": not a picture stereoprobe can read"));
    }
    return frame;
  }
  const std::string format = QString::fromLatin1(reader.format()).toUpper().toStdString();
  // A header that gives no size is judged on the decoded picture instead; Qt's own allocation
  // limit then bounds what a lying file can cost.
  const QSize announced = orientedSize(reader);
  if (announced.isValid()) {
    frame.verdict = judgeSize(announced, name, limits);
    if (!frame.verdict.accepted()) return frame;
  }
  QImage picture = blankCanvas(reader, announced);
  if (!reader.read(&picture)) picture = QImage();
  if (picture.isNull()) {
    frame.verdict = refused(LoadStatus::Unsupported, LoadCause::Damaged, 0, {0, 0},
                            name + ": damaged or cut-off " + format + " file (" +
                                oneLine(reader.errorString()) + ")");
    // The exact reader's words, but not "top-down": Qt reads those, so this one is damaged.
    if (exactRefusal != nullptr && exactRefusal->height >= 0) {
      frame.verdict = naming(*exactRefusal, name);
    }
    return frame;
  }
  frame.verdict = judgeSize(picture.size(), name, limits);
  if (frame.verdict.accepted()) frame.picture = std::move(picture);
  return frame;
}

DecodedFrame decode(std::span<const uint8_t> bytes, const std::string& name,
                    const FrameLimits& limits, bool wantPicture) {
  const FrameVerdict exact = judgeBmpHeader(bytes, limits);
  if (exact.status == LoadStatus::TooLarge) return {naming(exact, name), {}, false};
  if (exact.accepted()) {
    DecodedFrame frame{exact, {}, true};
    if (wantPicture) {
      // The window shows what Qt makes of the same bytes; samples it cannot show would make a
      // table that disagrees with the screen.
      frame.picture = exactPicture(bytes);
      if (frame.picture.isNull()) {
        frame.verdict = refused(LoadStatus::Unsupported, LoadCause::CannotShow, 0,
                                {exact.width, exact.height},
                                "cannot show " + name + " as a picture");
      }
    }
    return frame;
  }
  const bool isBmp = exact.cause != LoadCause::NotAPicture;
  return decodeWithQt(bytes, name, limits, isBmp ? &exact : nullptr);
}

}  // namespace

DecodedFrame decodeFrame(std::span<const uint8_t> bytes, const std::string& name,
                         const TStereoPair& limits) {
  return decode(bytes, name, limitsOf(limits), true);
}

void storeFrame(const DecodedFrame& frame, std::span<const uint8_t> bytes, TStereoPair& pair,
                Side side) {
  if (!frame.verdict.accepted()) return;
  if (frame.fromExactReader) {
    readBmpSamples(bytes, frame.verdict, pair, side);
    return;
  }
  if (frame.picture.width() != frame.verdict.width ||
      frame.picture.height() != frame.verdict.height) {
    return;  // not this verdict's decoding: nothing is written rather than the wrong samples
  }
  pair.FrameWidth = frame.verdict.width;
  pair.FrameHeight = frame.verdict.height;
  storePictureSamples(frame.picture, samplesOf(pair, side));
}

namespace {

// A frame-sized target of the samples: FrameBuffer or FramePlanes.
template <typename Target>
void storeFrameIn(const DecodedFrame& frame, std::span<const uint8_t> bytes, Target& target) {
  if (!frame.verdict.accepted()) return;
  if (frame.fromExactReader) {
    readBmpSamples(bytes, frame.verdict, target);
    return;
  }
  if (frame.picture.width() != frame.verdict.width ||
      frame.picture.height() != frame.verdict.height) {
    return;
  }
  if constexpr (std::is_same_v<Target, FrameBuffer>) {
    target.resize(frame.verdict.width, frame.verdict.height);
    storePictureSamples(frame.picture, target.columns());
  } else {
    storePictureSamples(frame.picture, target);
  }
}

template <typename Target>
FrameVerdict loadFrameFileInto(const std::string& path, Target& target) {
  const FileBytes file = readFileBytes(path);
  if (!file.failure.accepted()) return file.failure;
  const DecodedFrame frame = decode(file.bytes, path, FrameLimits{}, false);
  storeFrameIn(frame, file.bytes, target);
  return frame.verdict;
}

template <typename Target>
PairVerdicts loadFrameFilesInto(const std::string& leftPath, const std::string& rightPath,
                                Target& left, Target& right) {
  PairVerdicts verdicts;
  std::exception_ptr leftFailure;
  const auto loadLeft = [&] {
    try {
      verdicts.left = loadFrameFileInto(leftPath, left);
    } catch (...) {
      leftFailure = std::current_exception();
    }
  };
  const std::unique_ptr<QThread> helper(QThread::create(loadLeft));
  helper->start();
  if (!helper->isRunning() && !helper->isFinished()) loadLeft();  // no thread to be had
  std::exception_ptr rightFailure;
  try {
    verdicts.right = loadFrameFileInto(rightPath, right);
  } catch (...) {
    rightFailure = std::current_exception();
  }
  helper->wait();
  if (leftFailure) std::rethrow_exception(leftFailure);
  if (rightFailure) std::rethrow_exception(rightFailure);
  return verdicts;
}

}  // namespace

void storeFrame(const DecodedFrame& frame, std::span<const uint8_t> bytes, FrameBuffer& samples) {
  storeFrameIn(frame, bytes, samples);
}

void storeFrame(const DecodedFrame& frame, std::span<const uint8_t> bytes, FramePlanes& planes) {
  storeFrameIn(frame, bytes, planes);
}

FrameVerdict loadFrameFile(const std::string& path, TStereoPair& pair, Side side) {
  const FileBytes file = readFileBytes(path);
  if (!file.failure.accepted()) return file.failure;
  const DecodedFrame frame = decode(file.bytes, path, limitsOf(pair), false);
  storeFrame(frame, file.bytes, pair, side);
  return frame.verdict;
}

FrameVerdict loadFrameFile(const std::string& path, FrameBuffer& samples) {
  return loadFrameFileInto(path, samples);
}

FrameVerdict loadFrameFile(const std::string& path, FramePlanes& planes) {
  return loadFrameFileInto(path, planes);
}

PairVerdicts loadFrameFiles(const std::string& leftPath, const std::string& rightPath,
                            FrameBuffer& left, FrameBuffer& right) {
  return loadFrameFilesInto(leftPath, rightPath, left, right);
}

PairVerdicts loadFrameFiles(const std::string& leftPath, const std::string& rightPath,
                            FramePlanes& left, FramePlanes& right) {
  return loadFrameFilesInto(leftPath, rightPath, left, right);
}

std::string pictureNamePatterns() {
  std::set<std::string> suffixes;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    suffixes.insert(QString::fromLatin1(format).toLower().toStdString());
  }
  std::string patterns;
  for (const std::string& suffix : suffixes) {
    patterns += (patterns.empty() ? "*." : " *.") + suffix;
  }
  return patterns;
}

}  // namespace stereoprobe::io
