#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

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

struct FrameVerdict {
  LoadStatus status = LoadStatus::Unreadable;
  int32_t width = 0;   // pixels, as the header gives it (0 when it was never read)
  int32_t height = 0;  // pixels, as the header gives it
  std::string reason;  // one line for the user; empty when accepted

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

// The whole load of one side without a picture: open, judge, then read the samples.
FrameVerdict loadFrame(const std::string& path, TStereoPair& pair, Side side);

}  // namespace stereoprobe
