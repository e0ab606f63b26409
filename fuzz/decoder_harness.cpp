/*
 * Runs input through decodeFrame and storeFrame and compares the outcome with an expectation
 * worked out separately. check() decodes with the pair write-protected, then checkRefusal or
 * checkAccepted judges the verdict; the latter stores the frame, compares it through checkSamples
 * and clears it with restore(). The runs share one pair, so each relies on the one before having
 * left the samples at kSentinel, which sweep() confirms at intervals. A write to the protected
 * pair or into the guards around it faults instead of returning a message.
 */
#include "fuzz/decoder_harness.h"

#include <sys/mman.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "fuzz/reader_harness.h"
#include "io/picture_samples.h"

namespace stereoprobe::fuzz {

namespace {

constexpr size_t kGuardBytes = size_t{2} << 20;  // one huge page
constexpr const char* kName = "fuzz input";

std::string mismatch(const char* what, int64_t expected, int64_t actual) {
  return std::string(what) + ": expected " + std::to_string(expected) + ", got " +
         std::to_string(actual);
}

std::string sampleName(Side side, int32_t x, int32_t y) {
  return std::string(side == Side::Left ? "left" : "right") + "[" + std::to_string(x) + "][" +
         std::to_string(y) + "]";
}

std::string samplesText(const std::array<int32_t, kChannels>& samples) {
  return std::to_string(samples[0]) + "," + std::to_string(samples[1]) + "," +
         std::to_string(samples[2]);
}

bool isOneLine(const std::string& reason) {
  return !reason.empty() && reason.find_first_of("\r\n") == std::string::npos;
}


constexpr std::array<int32_t, kChannels> kUntouched = {kSentinel, kSentinel, kSentinel};

// "" when the two pictures hold the same form, size, colour table and pixels. QImage's own
// comparison of palette pictures reads past the colour table for an index beyond it.
std::string firstDifference(const QImage& expected, const QImage& actual) {
  // Equal sizes are settled first, so the pixel loop below stays inside both pictures.
  if (expected.format() != actual.format() || expected.size() != actual.size()) {
    return "form " + std::to_string(expected.format()) + " " + std::to_string(expected.width()) +
           " x " + std::to_string(expected.height()) + " against " +
           std::to_string(actual.format()) + " " + std::to_string(actual.width()) + " x " +
           std::to_string(actual.height());
  }
  if (expected.colorTable() != actual.colorTable()) return "another colour table";
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (expected.pixel(x, y) != actual.pixel(x, y)) {
        return "pixel " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return {};
}

}  // namespace

QImage plainDecoding(std::span<const uint8_t> bytes) {
  // fromRawData does not copy, so the caller's bytes must stay in place until the read below is
  // done.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize size = reader.size();
  // A height of -4 becomes 4. INT32_MIN is left alone because its negation does not fit in an int;
  // the size then stays invalid and no picture is prepared.
  if (size.height() < 0 && size.height() > INT32_MIN) size.setHeight(-size.height());  // top-down
  QImage picture;
  if (size.isValid() && reader.imageFormat() != QImage::Format_Invalid) {
    picture = QImage(size, reader.imageFormat());
    picture.fill(0);
  }
  // A failed read must give a null picture: handing back the prepared one would pass its zeros off
  // as decoded pixels.
  if (!reader.read(&picture)) return {};
  return picture;
}

// An interval below 1 becomes 1, since check() takes the run count modulo this value.
DecoderHarness::DecoderHarness(int32_t sweepEvery) : m_sweepEvery(std::max(sweepEvery, 1)) {
  // As in the frame reader's harness: the pair on 2 MiB boundaries between two 2 MiB guards.
  m_pairBytes = (sizeof(TStereoPair) + kGuardBytes - 1) / kGuardBytes * kGuardBytes;
  // Two guards, and a third unit to spare for alignment, as mmap aligns only to a page. With a
  // mapping that starts 4 KiB past a 2 MiB boundary, the pair begins 4092 KiB in and leaves 2052
  // KiB behind it, so each guard keeps at least 2 MiB.
  m_mappingBytes = m_pairBytes + 3 * kGuardBytes;
  void* mapping = mmap(nullptr, m_mappingBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::runtime_error("cannot map the guarded pair");
  m_mapping = static_cast<unsigned char*>(mapping);
  const uintptr_t start = reinterpret_cast<uintptr_t>(m_mapping) + kGuardBytes;
  unsigned char* pairStart =
      reinterpret_cast<unsigned char*>((start + kGuardBytes - 1) / kGuardBytes * kGuardBytes);
  // Only a hint, so its result is not checked: the pair works on small pages as well.
  madvise(pairStart, m_pairBytes, MADV_HUGEPAGE);
  m_pair = reinterpret_cast<TStereoPair*>(pairStart);
  // The whole mapping starts out inaccessible. This opens the pair's pages alone and has to come
  // before the first write to them.
  protect(false);
  initialisePair(*m_pair);
  // Establishes the state that checkSamples() and sweep() compare against; restore() brings it
  // back after each stored frame.
  for (FrameSamples* samples : {&m_pair->LeftPixels, &m_pair->RightPixels}) {
    std::fill_n(&(*samples)[0][0][0], size_t{kMaxFrameWidth} * kMaxFrameHeight * kChannels,
                kSentinel);
  }
}

DecoderHarness::~DecoderHarness() { munmap(m_mapping, m_mappingBytes); }

// mprotect needs a page-aligned address, which the pair's 2 MiB alignment provides. The change
// covers the pair's pages only, so the guards stay inaccessible either way.
void DecoderHarness::protect(bool readOnly) {
  const int access = readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  if (mprotect(reinterpret_cast<unsigned char*>(m_pair), m_pairBytes, access) != 0) {
    throw std::runtime_error("cannot change the protection of the pair");
  }
}

std::string DecoderHarness::check(std::span<const uint8_t> bytes) {
  const Side side = bytes.size() % 2 == 0 ? Side::Left : Side::Right;
  initialisePair(*m_pair);
  // From here until protect(false) the decoder can read the pair, but a write to it stops the
  // process at the faulting instruction.
  protect(true);
  const io::DecodedFrame frame = io::decodeFrame(bytes, kName, *m_pair);
  protect(false);
  m_lastVerdict = frame.verdict;
  std::string problem = frame.verdict.accepted() ? checkAccepted(bytes, frame, side)
                                                 : checkRefusal(bytes, frame, side);
  // Only runs whose own checks held are counted. With an interval of 1000, the 1000th and 2000th
  // of them end in a sweep.
  if (problem.empty() && ++m_runs % m_sweepEvery == 0) problem = sweep();
  return problem;
}

std::string DecoderHarness::checkRefusal(std::span<const uint8_t> bytes,
                                         const io::DecodedFrame& frame, Side side) {
  const FrameVerdict& verdict = frame.verdict;
  if (!isOneLine(verdict.reason) || verdict.reason.find(kName) == std::string::npos) {
    return "a refusal's reason is not one line naming the input: \"" + verdict.reason + "\"";
  }
  if (!frame.picture.isNull()) return "a refusal came with a picture";
  // A size above the limits is "too large" unless a side below 1 was refused first.
  const bool tooLarge = verdict.width > kMaxFrameWidth || verdict.height > kMaxFrameHeight;
  const bool empty = verdict.width < 1 || verdict.height < 1;
  // With a width one above the limit, a height of 0 passes under either status, while a height of
  // 10 passes only as TooLarge. A size within the limits must not be called TooLarge.
  if (verdict.status == LoadStatus::TooLarge ? !tooLarge : tooLarge && !empty) {
    return "\"too large\" disagrees with the size " + std::to_string(verdict.width) + " x " +
           std::to_string(verdict.height) + ": " + verdict.reason;
  }
  const ExpectedFrame exact = expectedFrame(bytes);
  if (exact.accepted && verdict.cause != LoadCause::CannotShow) {
    return "refused a file of the exact reader's form: " + verdict.reason;
  }
  if (verdict.cause == LoadCause::CannotShow &&
      !QImage::fromData(bytes.data(), static_cast<int>(bytes.size()), "BMP").isNull()) {
    return "said it cannot show a BMP that Qt shows";
  }
  // Limited to these two causes because a file refused for another, such as its size, may well
  // decode in Qt.
  if ((verdict.cause == LoadCause::Damaged || verdict.cause == LoadCause::NotAPicture) &&
      !plainDecoding(bytes).isNull()) {
    return "refused as damaged or no picture what Qt decodes: " + verdict.reason;
  }
  // A refused decoding must be inert: storing it may not touch the read-only pair.
  const Scalars before = scalarsOf(*m_pair);
  protect(true);
  io::storeFrame(frame, bytes, *m_pair, side);
  protect(false);
  if (!(scalarsOf(*m_pair) == before)) return "a refusal changed the size, a scale or a limit";
  return {};
}

std::string DecoderHarness::checkAccepted(std::span<const uint8_t> bytes,
                                          const io::DecodedFrame& frame, Side side) {
  const int32_t width = frame.verdict.width;
  const int32_t height = frame.verdict.height;
  // Comes first because width and height later index the pair's arrays in checkSamples() and
  // restore().
  if (width < 1 || width > kMaxFrameWidth || height < 1 || height > kMaxFrameHeight) {
    return "accepted a size outside the limits: " + std::to_string(width) + " x " +
           std::to_string(height);
  }
  if (frame.picture.size() != QSize(width, height)) return "the picture is not the verdict's size";
  const ExpectedFrame exact = expectedFrame(bytes);
  if (exact.accepted != frame.fromExactReader) {
    return exact.accepted ? "a file of the exact reader's form went through Qt"
                          : "a file outside the exact reader's form went to it";
  }
  SampleAt expected;
  // Declared outside the branch that fills it: the function in expected holds a reference to it
  // and is called later, from checkSamples().
  QImage plain;
  if (exact.accepted) {
    if (width != exact.width) return mismatch("accepted width", exact.width, width);
    if (height != exact.height) return mismatch("accepted height", exact.height, height);
    expected = [&](int32_t x, int32_t y) {
      return std::array<int32_t, kChannels>{expectedSample(bytes, width, x, y, 0),
                                            expectedSample(bytes, width, x, y, 1),
                                            expectedSample(bytes, width, x, y, 2)};
    };
  } else {
    plain = plainDecoding(bytes);
    const std::string difference = firstDifference(plain, frame.picture);
    if (!difference.empty()) return "the picture shown is not Qt's plain decoding: " + difference;
    expected = [&](int32_t x, int32_t y) { return io::pictureSample(plain, x, y); };
  }

  io::storeFrame(frame, bytes, *m_pair, side);
  const Scalars stored{1.0f, 1.0f, width, height, kMaxFrameWidth, kMaxFrameHeight};
  // Failures from here on are kept rather than returned at once, so that restore() runs in either
  // case and the next input starts with a clean frame area.
  std::string problem;
  if (!(scalarsOf(*m_pair) == stored)) {
    problem = "an accepted frame stored " + std::to_string(m_pair->FrameWidth) + " x " +
              std::to_string(m_pair->FrameHeight) + " or changed a scale or a limit";
  }
  if (problem.empty()) problem = checkSamples(side, width, height, expected);
  restore(side, width, height);
  return problem;
}

std::string DecoderHarness::checkSamples(Side side, int32_t width, int32_t height,
                                         const SampleAt& expected) const {
  // The frame and a ring one column and one row wide around it, on both sides.
  const int32_t columns = std::min(width + 1, kMaxFrameWidth);
  // Clipped at the array's edge, so a frame of full width or height has no ring on that side. A 5
  // x 4 frame has 6 x 5 samples compared per side: 20 in the frame and 10 around it.
  const int32_t rows = std::min(height + 1, kMaxFrameHeight);
  for (const Side checked : {Side::Left, Side::Right}) {
    const FrameSamples& samples = samplesOf(*m_pair, checked);
    for (int32_t x = 0; x < columns; ++x) {
      for (int32_t y = 0; y < rows; ++y) {
        // On the other side no position counts as in the frame, so the same area there must still
        // be untouched.
        const bool inFrame = checked == side && x < width && y < height;
        const std::array<int32_t, kChannels> want = inFrame ? expected(x, y) : kUntouched;
        if (samples[x][y] != want) {
          return sampleName(checked, x, y) + ": expected " + samplesText(want) + ", got " +
                 samplesText(samples[x][y]);
        }
      }
    }
  }
  return {};
}

// Clears the frame column by column, as the rows of one x lie next to each other in memory. A
// stray write outside the frame is left where it is, for a later sweep() to find.
void DecoderHarness::restore(Side side, int32_t width, int32_t height) {
  FrameSamples& samples = samplesOf(*m_pair, side);
  for (int32_t x = 0; x < width; ++x) {
    std::fill_n(&samples[x][0][0], size_t(height) * kChannels, kSentinel);
  }
}

std::string DecoderHarness::sweep() const {
  for (const Side side : {Side::Left, Side::Right}) {
    const FrameSamples& samples = samplesOf(*m_pair, side);
    const int32_t* first = &samples[0][0][0];
    const size_t count = size_t{kMaxFrameWidth} * kMaxFrameHeight * kChannels;
    const int32_t* found =
        std::find_if(first, first + count, [](int32_t sample) { return sample != kSentinel; });
    if (found != first + count) {
      // Turns the flat offset into a pixel number, from which the column and row follow. With
      // three channels, offset 3 x (2 x kMaxFrameHeight + 7) + 1 is the second channel at [2][7].
      const size_t at = size_t(found - first) / kChannels;
      return "a stray write at " + sampleName(side, int32_t(at / kMaxFrameHeight),
                                              int32_t(at % kMaxFrameHeight));
    }
  }
  return {};
}

}  // namespace stereoprobe::fuzz
