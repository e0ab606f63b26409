#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/frame_reader.h"
#include "engine/scores.h"

namespace stereoprobe::io {

// Ground truth is refused above the frames' own limits, from the header alone: a file that
// claims a larger size costs neither memory nor time.
inline constexpr int32_t kMaxTruthWidth = 2048;   // pixels
inline constexpr int32_t kMaxTruthHeight = 1536;  // pixels

struct TruthSize {
  int32_t width = 0;   // pixels
  int32_t height = 0;  // pixels
};

struct TruthOptions {
  // Stored value / scale = disparity in pixels. Absent: 1 for PFM and 8-bit PNG, 256 for
  // 16-bit PNG (the KITTI form). Older Middlebury sets store 4, 8 or 16 times the disparity.
  std::optional<double> scale;
  // The frames' size; a truth of any other size is refused. Absent: any size within the limits.
  std::optional<TruthSize> expectedSize;
};

// Why a truth was refused, for callers that phrase the refusal in their own words (the window
// speaks Russian); the English `reason` is for the command line.
enum class TruthCause {
  None,       // loaded
  File,       // the file could not be read: `file` says why
  Empty,      // the file holds no byte
  NotATruth,  // neither a PFM nor a PNG
  Damaged,    // a PFM or PNG whose header or data cannot be read
  BadSize,    // a size that is no picture's: width x height
  TooLarge,   // beyond kMaxTruthWidth x kMaxTruthHeight: width x height
  WrongSize,  // not the frames' size: width x height, the frames' expected
  BadScale,   // the scale asked for is not a positive number
};

// A loaded truth, or why not: one line that names the file ("cannot read gt.pfm: 741 x 500
// expected, 1282 x 1110 found").
struct TruthLoad {
  std::optional<engine::GroundTruth> truth;
  std::string reason;  // empty when loaded
  TruthCause cause = TruthCause::None;
  FrameVerdict file;   // with TruthCause::File: the read's own verdict
  TruthSize size;      // with the size causes: the file's
  TruthSize expected;  // with TruthCause::WrongSize: the frames'
  bool loaded() const { return truth.has_value(); }
};

// The forms read, told apart by their first bytes, whatever the name:
//  - PFM, grey "Pf" or colour "PF" (the first channel is taken): a text header of the magic,
//    width, height (digits only) and a scale whose sign gives the byte order of the 32-bit
//    floats (negative: little-endian; its size is no divisor), separated by whitespace, then
//    one whitespace byte and exactly width x height x channels floats, bottom row first. A
//    non-finite value is unknown.
//  - PNG, 8 or 16 bits, grey or colour (the first channel, red, is taken), decoded by Qt at its
//    full depth: 16-bit values are exact. 0 is unknown.
// `name` is only used in reasons. Values come out as stored / scale in float; unknown is NaN.
TruthLoad decodeGroundTruth(std::span<const uint8_t> bytes, const std::string& name,
                            const TruthOptions& options = {});

// Reads the file (without blocking on a pipe, as frames are read) and decodes it.
TruthLoad loadGroundTruthFile(const std::string& path, const TruthOptions& options = {});

}  // namespace stereoprobe::io
