#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/frame_reader.h"
#include "core/stereo_pair.h"

namespace stereoprobe::fuzz {

// A value no load can store (a file gives 0..255, a cut-off file -1): any sample found holding
// something else after a load was written by it.
inline constexpr int32_t kSentinel = -7777;

// The fields of the pair a load may change besides the samples: a refusal must leave them as
// they were, an accepted frame must store its size and nothing else.
struct Scalars {
  float leftScale;
  float rightScale;
  int32_t frameWidth;
  int32_t frameHeight;
  int32_t maxWidth;
  int32_t maxHeight;
  friend bool operator==(const Scalars&, const Scalars&) = default;
};
Scalars scalarsOf(const TStereoPair& pair);

// What the reader must make of one file's bytes, read straight from the bytes by the simplest
// rules: accepted exactly when the 54-byte header starts with "BM", gives a size of 1..2048 x
// 1..1536, 24 bits per pixel, no compression, no colour table and pixel data at byte 54.
struct ExpectedFrame {
  bool accepted = false;
  bool headerRead = false;  // at least 54 bytes starting with "BM": the verdict carries the size
  int32_t width = 0;        // pixels, the header's field as it stands (0 without a header)
  int32_t height = 0;
};
ExpectedFrame expectedFrame(std::span<const uint8_t> bytes);

// The sample a correct reader stores at [x][y][c] of an accepted frame: the byte at
// 54 + y * (3w + w mod 4) + 3x + c, or -1 where the file has ended.
int32_t expectedSample(std::span<const uint8_t> bytes, int32_t width, int32_t x, int32_t y,
                       int32_t c);

// Runs file bytes through the real reader into one pair that lives between two inaccessible
// guard pages with every sample set to kSentinel, and checks after each run:
//  - the verdict is the one expectedFrame gives, and a refusal's reason is one non-empty line;
//  - a refusal writes nothing: the pair is read-only while the file is judged and while the
//    samples of a refused verdict are offered to readSamples, so a write faults at once;
//  - an accepted frame stores its size, leaves limits and scales alone, and writes exactly the
//    reference samples inside width x height of its side and nothing in a ring one sample wide
//    around it, nor in the same place of the other side; a write further out shows in a full
//    sweep of both arrays every `sweepEvery` runs.
// The side alternates with the parity of the file size so that both arrays are exercised and
// every input replays the same way. Samples written are reset to kSentinel before returning.
class ReaderHarness {
 public:
  // Throws std::runtime_error when the guarded pair or the scratch file cannot be had.
  explicit ReaderHarness(int32_t sweepEvery);
  ReaderHarness(const ReaderHarness&) = delete;
  ReaderHarness& operator=(const ReaderHarness&) = delete;
  ~ReaderHarness();

  // "" when every check holds, otherwise one line saying what broke.
  std::string check(std::span<const uint8_t> bytes);

  const FrameVerdict& lastVerdict() const { return m_lastVerdict; }

  // The first sample anywhere in the pair that is not kSentinel, or "" when there is none.
  std::string sweep() const;

 private:
  void protect(bool readOnly);
  void writeScratch(std::span<const uint8_t> bytes);
  std::string checkRefusal(const ExpectedFrame& expected, FrameFile& file, Side side);
  std::string checkAccepted(std::span<const uint8_t> bytes, Side side);
  void restore(Side side, int32_t width, int32_t height);

  unsigned char* m_mapping = nullptr;  // inaccessible but for the pair's pages in its middle
  size_t m_mappingBytes = 0;
  size_t m_pairBytes = 0;  // the pair's size rounded up to whole huge pages
  TStereoPair* m_pair = nullptr;
  std::string m_scratchPath;
  int32_t m_sweepEvery;
  int64_t m_runs = 0;
  FrameVerdict m_lastVerdict;
};

}  // namespace stereoprobe::fuzz
