/*
 * Gets a second opinion on the frame reader: each input is judged from its raw header bytes and by
 * the real reader, and the first disagreement comes back as text. The input goes to a scratch
 * file, because the reader works from a path, and is judged there before the flow splits into the
 * accepted and the refused checks. All runs share one mapped pair. Its samples must hold the
 * sentinel between runs, so the accepted path puts it back after its comparison, and the sweep
 * relies on that.
 */
#include "fuzz/reader_harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace stereoprobe::fuzz {

namespace {

constexpr size_t kHeaderBytes = 54;
constexpr size_t kGuardBytes = size_t{2} << 20;  // one huge page

// Assembles a little-endian field in unsigned arithmetic, so a set top byte does not shift into a
// sign bit. The bytes FD FF FF FF give -3. The caller must already know that four bytes exist at
// this offset.
int32_t int32At(std::span<const uint8_t> bytes, size_t at) {
  const uint32_t bits = uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 |
                        uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 3]} << 24;
  return static_cast<int32_t>(bits);
}

// Zero-extended, so the result is 0..65535 and never negative.
int32_t uint16At(std::span<const uint8_t> bytes, size_t at) {
  return int32_t{bytes[at]} | int32_t{bytes[at + 1]} << 8;
}

std::string sampleName(Side side, int32_t x, int32_t y, int32_t c) {
  return std::string(side == Side::Left ? "left" : "right") + "[" + std::to_string(x) + "][" +
         std::to_string(y) + "][" + std::to_string(c) + "]";
}

std::string mismatch(const char* what, int64_t expected, int64_t actual) {
  return std::string(what) + ": expected " + std::to_string(expected) + ", got " +
         std::to_string(actual);
}

// /dev/shm keeps the scratch file in memory; elsewhere TMPDIR or /tmp will do.
std::string scratchDirectory() {
  if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the scratch path would start at the root directory.
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}


}  // namespace

Scalars scalarsOf(const TStereoPair& pair) {
  return {pair.LeftScale,  pair.RightScale,    pair.FrameWidth,
          pair.FrameHeight, pair.MaxFrameWidth, pair.MaxFrameHeight};
}

ExpectedFrame expectedFrame(std::span<const uint8_t> bytes) {
  ExpectedFrame expected;
  // The length test has to come first: the fields below are read up to byte 49 without any check
  // of their own.
  if (bytes.size() < kHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') return expected;
  // Set before the verdict is worked out, because a refused file with a header must still report
  // its width and height, and checkRefusal compares them.
  expected.headerRead = true;
  expected.width = int32At(bytes, 18);
  expected.height = int32At(bytes, 22);
  // The file's length plays no part here: a bare 54-byte header can be accepted, its samples then
  // all being -1. A negative height, which marks a top-down picture, fails the lower bound.
  expected.accepted = expected.width >= 1 && expected.width <= kMaxFrameWidth &&
                      expected.height >= 1 && expected.height <= kMaxFrameHeight &&
                      uint16At(bytes, 28) == 24 && int32At(bytes, 30) == 0 &&
                      int32At(bytes, 46) == 0 && int32At(bytes, 10) == 54;
  return expected;
}

int32_t expectedSample(std::span<const uint8_t> bytes, int32_t width, int32_t x, int32_t y,
                       int32_t c) {
  // Rows are padded to a multiple of four bytes, and w mod 4 is that padding because 3w + w is
  // already such a multiple. At width 5 a row takes 15 + 1 = 16 bytes, so x = 1, y = 2, c = 0 lies
  // at 54 + 32 + 3 = 89.
  const int64_t at = 54 + int64_t{y} * (3 * int64_t{width} + width % 4) + 3 * int64_t{x} + c;
  return at < static_cast<int64_t>(bytes.size()) ? int32_t{bytes[at]} : -1;
}

ReaderHarness::ReaderHarness(int32_t sweepEvery)
    : m_scratchPath(scratchDirectory() + "/stereoprobe-reader-harness-" +
                    std::to_string(getpid()) + ".bmp"),
      m_sweepEvery(std::max(sweepEvery, 1)) {
  // The pair sits on 2 MiB boundaries between two 2 MiB guards, so that with transparent huge
  // pages the read-only switch of every run changes 37 page entries, not 18,433; without them
  // it is only slower.
  m_pairBytes = (sizeof(TStereoPair) + kGuardBytes - 1) / kGuardBytes * kGuardBytes;
  m_mappingBytes = m_pairBytes + 3 * kGuardBytes;  // one extra guard's worth for the alignment
  void* mapping = mmap(nullptr, m_mappingBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::runtime_error("cannot map the guarded pair");
  m_mapping = static_cast<unsigned char*>(mapping);
  // One whole guard is skipped before rounding up, and the rounding moves the start by less than
  // another, so of the three spare lengths more than one is left behind the pair.
  const uintptr_t start = reinterpret_cast<uintptr_t>(m_mapping) + kGuardBytes;
  unsigned char* pairStart =
      reinterpret_cast<unsigned char*>((start + kGuardBytes - 1) / kGuardBytes * kGuardBytes);
  // Only a hint, so its result is not checked: a refusal costs speed, not correctness.
  madvise(pairStart, m_pairBytes, MADV_HUGEPAGE);
  m_pair = reinterpret_cast<TStereoPair*>(pairStart);
  // The whole mapping starts without access; the first write to the pair would fault if this came
  // later.
  protect(false);
  // Anonymous pages arrive zero-filled, as allocateZeroedPair gives them; the record is an
  // implicit-lifetime aggregate, so the mapped bytes may be used as one.
  initialisePair(*m_pair);
  for (FrameSamples* samples : {&m_pair->LeftPixels, &m_pair->RightPixels}) {
    std::fill_n(&(*samples)[0][0][0], size_t{kMaxFrameWidth} * kMaxFrameHeight * kChannels,
                kSentinel);
  }
}

ReaderHarness::~ReaderHarness() {
  std::remove(m_scratchPath.c_str());
  munmap(m_mapping, m_mappingBytes);
}

// Covers only the pair's own whole pages, so the guards on either side stay inaccessible whichever
// way this switches.
void ReaderHarness::protect(bool readOnly) {
  const int access = readOnly ? PROT_READ : PROT_READ | PROT_WRITE;
  if (mprotect(reinterpret_cast<unsigned char*>(m_pair), m_pairBytes, access) != 0) {
    throw std::runtime_error("cannot change the protection of the pair");
  }
}

void ReaderHarness::writeScratch(std::span<const uint8_t> bytes) {
  // Opening with "wb" truncates, so a short input keeps no tail of a longer one before it.
  std::FILE* file = std::fopen(m_scratchPath.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + m_scratchPath);
  const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Closing comes first in the condition so that the file is closed even after a short write. Its
  // result matters because buffered bytes may fail only when they are flushed.
  if (std::fclose(file) != 0 || written != bytes.size()) {
    throw std::runtime_error("cannot write " + m_scratchPath);
  }
}

std::string ReaderHarness::check(std::span<const uint8_t> bytes) {
  const Side side = bytes.size() % 2 == 0 ? Side::Left : Side::Right;
  initialisePair(*m_pair);
  writeScratch(bytes);
  const ExpectedFrame expected = expectedFrame(bytes);

  std::string problem;
  {
    FrameFile file(m_scratchPath);
    // Judging must not write at all, whatever the verdict; the pair is opened again before an
    // accepted frame's samples are stored.
    protect(true);
    m_lastVerdict = file.judge(*m_pair);
    protect(false);
    // A wrong verdict ends the run here, since both deeper checks assume that the reader and the
    // expectation agree. No samples have been loaded yet, so the sentinel is still in place.
    if (m_lastVerdict.accepted() != expected.accepted) {
      problem = expected.accepted ? "refused a frame in the one form read: " + m_lastVerdict.reason
                                  : "accepted a frame outside the one form read";
    } else if (expected.accepted) {
      file.readSamples(m_lastVerdict, *m_pair, side);
      problem = checkAccepted(bytes, side);
    } else {
      problem = checkRefusal(expected, file, side);
    }
  }
  // Only runs without a problem are counted. The constructor raises the interval to at least 1, so
  // the remainder never divides by zero; with 1000, runs 1000, 2000 and so on sweep.
  if (problem.empty() && ++m_runs % m_sweepEvery == 0) problem = sweep();
  return problem;
}

std::string ReaderHarness::checkRefusal(const ExpectedFrame& expected, FrameFile& file,
                                        Side side) {
  const FrameVerdict& verdict = m_lastVerdict;
  if (verdict.reason.empty() || verdict.reason.find_first_of("\r\n") != std::string::npos) {
    return "a refusal's reason is not one line: \"" + verdict.reason + "\"";
  }
  const int32_t width = expected.headerRead ? expected.width : 0;
  const int32_t height = expected.headerRead ? expected.height : 0;
  if (verdict.width != width) return mismatch("refused width", width, verdict.width);
  if (verdict.height != height) return mismatch("refused height", height, verdict.height);
  // Checked in one direction only: a file 2049 wide may also have other bad fields and be refused
  // for one of those, but a frame within the limits may not be called too large.
  const bool tooLarge = width > kMaxFrameWidth || height > kMaxFrameHeight;
  if (verdict.status == LoadStatus::TooLarge && !tooLarge) {
    return "refused as too large a frame within the limits: " + verdict.reason;
  }
  // A refused verdict must be inert: readSamples with it may not touch the read-only pair.
  const Scalars before = scalarsOf(*m_pair);
  protect(true);
  file.readSamples(verdict, *m_pair, side);
  protect(false);
  if (!(scalarsOf(*m_pair) == before)) return "a refusal changed the size, a scale or a limit";
  return {};
}

std::string ReaderHarness::checkAccepted(std::span<const uint8_t> bytes, Side side) {
  const int32_t width = m_lastVerdict.width;
  const int32_t height = m_lastVerdict.height;
  const ExpectedFrame expected = expectedFrame(bytes);
  std::string problem;
  if (width != expected.width) problem = mismatch("accepted width", expected.width, width);
  if (height != expected.height) problem = mismatch("accepted height", expected.height, height);
  // Both scales are expected at 1 and both limits at their maximum, so a load that touches any of
  // them shows up here.
  const Scalars stored{1.0f, 1.0f, width, height, kMaxFrameWidth, kMaxFrameHeight};
  if (problem.empty() && !(scalarsOf(*m_pair) == stored)) {
    problem = "an accepted frame stored " + std::to_string(m_pair->FrameWidth) + " x " +
              std::to_string(m_pair->FrameHeight) + " or changed a scale or a limit";
  }
  // The frame and a ring one column and one row wide around it, on both sides: where an
  // off-by-one, a wrong stride or the wrong side would write first.
  const int32_t columns = std::min(width + 1, kMaxFrameWidth);
  const int32_t rows = std::min(height + 1, kMaxFrameHeight);
  for (const Side checked : {Side::Left, Side::Right}) {
    const FrameSamples& samples = samplesOf(*m_pair, checked);
    for (int32_t x = 0; x < columns && problem.empty(); ++x) {
      for (int32_t y = 0; y < rows && problem.empty(); ++y) {
        const bool inFrame = checked == side && x < width && y < height;
        for (int32_t c = 0; c < kChannels; ++c) {
          const int32_t want = inFrame ? expectedSample(bytes, width, x, y, c) : kSentinel;
          if (samples[x][y][c] != want) {
            problem = mismatch(("sample " + sampleName(checked, x, y, c)).c_str(), want,
                               samples[x][y][c]);
            break;
          }
        }
      }
    }
  }
  // Runs even when a problem was found, so later runs start from sentinels. It covers only the
  // frame's own area, which leaves a stray write further out for the sweep to find.
  restore(side, width, height);
  return problem;
}

void ReaderHarness::restore(Side side, int32_t width, int32_t height) {
  FrameSamples& samples = samplesOf(*m_pair, side);
  for (int32_t x = 0; x < width; ++x) {
    // Samples are indexed [x][y][c], so one column's rows lie next to each other and a single fill
    // covers them.
    std::fill_n(&samples[x][0][0], size_t(height) * kChannels, kSentinel);
  }
}

std::string ReaderHarness::sweep() const {
  for (const Side side : {Side::Left, Side::Right}) {
    const FrameSamples& samples = samplesOf(*m_pair, side);
    for (int32_t x = 0; x < kMaxFrameWidth; ++x) {
      const int32_t* column = &samples[x][0][0];
      const int32_t* end = column + size_t{kMaxFrameHeight} * kChannels;
      const int32_t* changed = std::find_if(column, end, [](int32_t v) { return v != kSentinel; });
      if (changed != end) {
        const auto at = changed - column;
        // The offset within a column is turned back into row and channel: with three channels,
        // offset 7 is y = 2, c = 1.
        return "a sample outside every frame checked so far changed: " +
               sampleName(side, x, static_cast<int32_t>(at / kChannels),
                          static_cast<int32_t>(at % kChannels));
      }
    }
  }
  return {};
}

}  // namespace stereoprobe::fuzz
