#pragma once

#include <QImage>

#include <cstdint>
#include <span>
#include <string>

#include "core/frame_reader.h"
#include "core/stereo_pair.h"
#include "io/file_bytes.h"

namespace stereoprobe::io {

// One frame decoded from a file's bytes, judged against the limits of a pair.
//  - A 24-bit BMP with the 40-byte header, pixel rows at byte 54, a positive height and a size
//    within the limits is the exact reader's: its samples are the file's bytes, -1 past the end
//    of a cut-off file; `picture` is Qt's decoding of the same bytes, for display only.
//  - Any other picture Qt reads gives both the samples and `picture` from one decoding.
// The size is judged from the header before any pixel is decoded. A refusal's reason is one
// English line that names `name`; `picture` is then null.
struct DecodedFrame {
  FrameVerdict verdict;
  QImage picture;                // what the window shows; null unless accepted
  bool fromExactReader = false;  // samples come from the bytes, not from `picture`
};
DecodedFrame decodeFrame(std::span<const uint8_t> bytes, const std::string& name,
                         const TStereoPair& limits);

// For an accepted decoding only (anything else is ignored): stores the size in the pair and
// writes that side's samples at x < width, y < height; nothing else changes. `bytes` must be
// the ones that were decoded.
void storeFrame(const DecodedFrame& frame, std::span<const uint8_t> bytes, TStereoPair& pair,
                Side side);

// The same into a frame-sized buffer or into the engine's planes, resized to the frame: every
// sample of the frame written.
void storeFrame(const DecodedFrame& frame, std::span<const uint8_t> bytes, FrameBuffer& samples);
void storeFrame(const DecodedFrame& frame, std::span<const uint8_t> bytes, FramePlanes& planes);

// The whole load of one side for the command-line tools: read, decode, store, with the
// verdicts decodeFrame gives. A file the exact reader takes is not decoded for display, so it
// is read even where Qt could not show it.
FrameVerdict loadFrameFile(const std::string& path, TStereoPair& pair, Side side);
// The same load into a frame-sized buffer or the engine's planes instead of the pair, within
// the pair's limits (FrameLimits{}).
FrameVerdict loadFrameFile(const std::string& path, FrameBuffer& samples);
FrameVerdict loadFrameFile(const std::string& path, FramePlanes& planes);

// Both frames of a pair loaded as loadFrameFile loads each, side by side: the left one on a
// thread of Qt's own while the calling thread loads the right one (decoding is most of a load,
// and the two share nothing). Qt's readers are used from a QThread, not from a thread Qt did
// not start, which Qt would adopt for the readers' objects and clean up at its end (with a
// std::thread, stereoprobe-eval over three scenes, two at once, aborted on a corrupted heap at
// exit in 3 runs of 100; with a QThread in none of 200). Exceptions of either load
// (std::bad_alloc) pass to the caller.
struct PairVerdicts {
  FrameVerdict left;
  FrameVerdict right;
};
PairVerdicts loadFrameFiles(const std::string& leftPath, const std::string& rightPath,
                            FrameBuffer& left, FrameBuffer& right);
PairVerdicts loadFrameFiles(const std::string& leftPath, const std::string& rightPath,
                            FramePlanes& left, FramePlanes& right);

// The name patterns of every picture type Qt can read here, for a file dialog's filter:
// "*.bmp *.gif *.jpeg *.jpg *.png ..." (lower case, sorted, no duplicates).
std::string pictureNamePatterns();

}  // namespace stereoprobe::io
