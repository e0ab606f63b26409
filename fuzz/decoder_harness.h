#pragma once

#include <QImage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/frame_reader.h"
#include "core/stereo_pair.h"
#include "io/frame_decoder.h"

namespace stereoprobe::fuzz {

// A plain decoding of the bytes by Qt, for comparison: one QImageReader with the orientation
// applied, decoding over a zero-filled picture of the size and form its header gives, a top-down
// BMP's negative height made positive (a reader that leaves the rows of a cut-off file unwritten
// then leaves zeros, not old memory).
QImage plainDecoding(std::span<const uint8_t> bytes);

// Runs file bytes through the I/O layer's decoder (decodeFrame, then storeFrame) into one pair
// that lives between two inaccessible guard pages with every sample at kSentinel, and checks:
//  - decoding writes nothing: the pair is read-only while the bytes are decoded;
//  - a refusal carries one non-empty line naming the input and no picture, its "too large"
//    means a size above the limits, and storeFrame with it writes nothing (read-only again);
//  - a file of the exact reader's form is refused only when Qt cannot show it, and otherwise its
//    samples are the file's bytes (expectedSample), -1 past its end;
//  - any other accepted file decodes plainly to the very picture the decoder shows, of the
//    verdict's size, and its samples are that picture's by the sample rule (pictureSample);
//  - a file refused as damaged or as no picture at all does not decode plainly either;
//  - an accepted frame stores its size, leaves limits and scales alone, and writes nothing in a
//    ring one sample wide around the frame nor in the same place of the other side; a write
//    further out shows in a full sweep of both arrays every `sweepEvery` runs.
// The side alternates with the parity of the input's size. Samples written are reset to
// kSentinel before returning.
class DecoderHarness {
 public:
  // Throws std::runtime_error when the guarded pair cannot be had.
  explicit DecoderHarness(int32_t sweepEvery);
  DecoderHarness(const DecoderHarness&) = delete;
  DecoderHarness& operator=(const DecoderHarness&) = delete;
  ~DecoderHarness();

  // "" when every check holds, otherwise one line saying what broke.
  std::string check(std::span<const uint8_t> bytes);

  const FrameVerdict& lastVerdict() const { return m_lastVerdict; }

  // The first sample anywhere in the pair that is not kSentinel, or "" when there is none.
  std::string sweep() const;

 private:
  // The sample a correct decoder stores at [x][y], channels blue, green, red.
  using SampleAt = std::function<std::array<int32_t, kChannels>(int32_t x, int32_t y)>;

  void protect(bool readOnly);
  std::string checkRefusal(std::span<const uint8_t> bytes, const io::DecodedFrame& frame,
                           Side side);
  std::string checkAccepted(std::span<const uint8_t> bytes, const io::DecodedFrame& frame,
                            Side side);
  std::string checkSamples(Side side, int32_t width, int32_t height,
                           const SampleAt& expected) const;
  void restore(Side side, int32_t width, int32_t height);

  unsigned char* m_mapping = nullptr;  // inaccessible but for the pair's pages in its middle
  size_t m_mappingBytes = 0;
  size_t m_pairBytes = 0;  // the pair's size rounded up to whole huge pages
  TStereoPair* m_pair = nullptr;
  int32_t m_sweepEvery;
  int64_t m_runs = 0;
  FrameVerdict m_lastVerdict;
};

}  // namespace stereoprobe::fuzz
