#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "core/frame_buffer.h"
#include "core/frame_planes.h"
#include "core/stereo_pair.h"

namespace stereoprobe {

// The one BMP form whose samples the reader takes: pixel rows from byte 54, bottom row first,
// blue-green-red, each row padded with width mod 4 bytes. Everything else is refused with a
// reason, before anything in the pair changes.
inline constexpr int32_t kPixelDataOffset = 54;

enum class LoadStatus {
  Accepted,     // within the limits and in the one form read
  TooLarge,     // wider than MaxFrameWidth or higher than MaxFrameHeight
  Unsupported,  // a BMP form (or a file) whose samples would not match its picture
  Unreadable,   // the name could not be opened or read
};

// Why a load was refused, for callers that phrase the refusal in their own words (the window
// speaks Russian, the English `reason` is for the command line). The numbers a phrase needs are
// the verdict's width and height and its `detail`, whose meaning each cause gives.
enum class LoadCause {
  None,           // accepted; detail 0
  NotFound,       // no file of that name, or a folder on its way is missing; detail: errno
  NoPermission,   // the file exists but may not be read; detail: errno
  IsDirectory,    // the name is a folder; detail: errno
  ReadError,      // any other failure of the system to open or read it; detail: errno
  FileTooLarge,   // more bytes than any frame within the limits needs; detail: the limit in MiB
  NotAPicture,    // no picture form the tool reads (not even a BMP); detail 0
  CutOffHeader,   // a BMP that ends inside its 54-byte header; detail: the bytes it has
  BadSize,        // width or height below 1 (a negative height marks a top-down BMP); detail 0
  TooLarge,       // wider or higher than the limits; detail: the limit exceeded (the width's
                  // when both are), so width > detail names the width, otherwise the height
  BitsPerPixel,   // a BMP that is not 24-bit; detail: its bits per pixel
  Compressed,     // a compressed BMP; detail: the compression method
  ColourTable,    // a BMP with a colour table; detail: its entries
  PixelOffset,    // a BMP whose pixel rows do not start at byte 54; detail: where they start
  Damaged,        // a known picture form whose data cannot be decoded (cut off or corrupt); 0
  CannotShow,     // samples readable but the picture cannot be decoded for display; detail 0
};

struct FrameVerdict {
  LoadStatus status = LoadStatus::Unreadable;
  int32_t width = 0;   // pixels, as the header gives it (0 when it was never read)
  int32_t height = 0;  // pixels, as the header gives it
  std::string reason;  // one line for the user; empty when accepted
  LoadCause cause = LoadCause::None;
  int32_t detail = 0;  // the number the cause names (see LoadCause)

  bool accepted() const { return status == LoadStatus::Accepted; }
};

// One chosen file, open for reading while it is judged and read. The file stays shareable:
// the picture loader may open the same name at the same time.
class FrameFile {
 public:
  explicit FrameFile(const std::string& path);
  FrameFile(const FrameFile&) = delete;
  FrameFile& operator=(const FrameFile&) = delete;
  ~FrameFile();

  // Reads the 54-byte header and judges it against the pair's limits. Reads no pixel row and
  // changes nothing in the pair, whatever the verdict.
  FrameVerdict judge(const TStereoPair& pair);

  // For an accepted verdict only: stores the size in the pair and reads every pixel row into
  // the side's samples. A byte past the end of a cut-off file reads as -1, as getc gives it.
  // Only x < width, y < height of that side are written.
  void readSamples(const FrameVerdict& accepted, TStereoPair& pair, Side side);

 private:
  std::string m_path;
  std::FILE* m_stream = nullptr;
  int m_openError = 0;
};

// The largest frame a load accepts: the pair's limits, or for a frame read without the pair
// (a command-line tool's FrameBuffer) the same 2048 x 1536.
struct FrameLimits {
  int32_t maxWidth = kMaxFrameWidth;    // pixels
  int32_t maxHeight = kMaxFrameHeight;  // pixels
};
inline FrameLimits limitsOf(const TStereoPair& pair) {
  return {pair.MaxFrameWidth, pair.MaxFrameHeight};
}

// The judgement of FrameFile::judge on the first bytes of a file held in memory (only the first
// 54 are looked at; fewer mean a cut-off header). Reads nothing into the pair.
FrameVerdict judgeBmpHeader(std::span<const uint8_t> firstBytes, const TStereoPair& pair);
FrameVerdict judgeBmpHeader(std::span<const uint8_t> firstBytes, const FrameLimits& limits);

// FrameFile::readSamples on a whole file held in memory: the same samples, -1 for every one
// past the end of `file`. For an accepted verdict of judgeBmpHeader on the same bytes only.
void readBmpSamples(std::span<const uint8_t> file, const FrameVerdict& accepted,
                    TStereoPair& pair, Side side);
// The same samples into a frame-sized buffer, or into the engine's planes, resized to the
// verdict's size; every sample of the frame is written.
void readBmpSamples(std::span<const uint8_t> file, const FrameVerdict& accepted,
                    FrameBuffer& frame);
void readBmpSamples(std::span<const uint8_t> file, const FrameVerdict& accepted,
                    FramePlanes& planes);

// The cause a failed open or read gives the caller, from the system's error number (errno).
LoadCause systemCause(int error);

// The whole load of one side without a picture: open, judge, then read the samples.
FrameVerdict loadFrame(const std::string& path, TStereoPair& pair, Side side);

}  // namespace stereoprobe
