#pragma once

#include <QImage>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/regions.h"
#include "engine/scores.h"

// Disparity maps out to files and pictures. A map is row-major with the bottom row first, as
// the engine gives it; a value that is not finite is no estimate (the engine writes +inf).
namespace stereoprobe::io {

struct WriteVerdict {
  std::string reason;  // one line naming the file; empty when written
  bool written() const { return reason.empty(); }
};

// Files that appear together or not at all. Each is written whole and flushed under a
// temporary name in its own folder (so the rename stays within one file system); commit then
// renames every one onto its path. A reader never sees half a file, and whatever is not
// committed (a failed stage, a batch dropped) is removed: an existing path stays as it was.
class FileBatch {
 public:
  FileBatch() = default;
  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;
  ~FileBatch();

  WriteVerdict stage(const std::string& path, std::span<const uint8_t> bytes);
  // Every path is checked first: a folder in the way of any file leaves every path as it was.
  // After a rename that fails even so, the files renamed before it stay; the rest are removed.
  WriteVerdict commit();

 private:
  struct Staged {
    std::string path;
    std::string temporary;
  };
  std::vector<Staged> m_staged;
};

// One file through a batch of its own.
WriteVerdict writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

// Little-endian grey PFM: "Pf\n<width> <height>\n-1.0\n", then the floats bottom row first,
// +inf where there is no estimate. Throws std::invalid_argument when the map is not
// width * height values.
std::vector<uint8_t> encodePfm(std::span<const float> map, int32_t width, int32_t height);

// The KITTI form: 16-bit grey, round(d * 256), at least 1 for an estimate (0 is "none" in it),
// 0 where there is none. It holds 0..255.996 pixels: an estimate outside is brought to the
// nearer end, so callers refuse ranges that reach outside it.
QImage kittiImage(std::span<const float> map, int32_t width, int32_t height);
// The largest range end a map may have to be saved in that form: d <= 255 keeps round(d * 256)
// below 65536 for every estimate, subpixel ones included.
inline constexpr int32_t kKittiMaxDisparity = 255;

// Turbo colours over dmin..dmax (blue far, red near), estimates outside brought to the nearer
// end; no estimate is black.
QImage disparityColourImage(std::span<const float> map, int32_t width, int32_t height,
                            int32_t minDisparity, int32_t maxDisparity);

// The KITTI development kit's error picture, one pixel per pixel: the error e = |d - gt| in ten
// classes on a log scale of min(e / 3, 20 e / |gt|), from blue (below 1/16 of the D1 outlier
// bound) through pale (just under it) to dark red (16 times over it). A pixel with no estimate
// takes the last class, as it counts as bad; unknown ground truth is black. The map must hold
// as many values as the truth.
QImage errorImage(std::span<const float> map, const engine::GroundTruth& truth);

// The causes of a map's errors, one pixel per pixel, in engine::causeColour's colours: each bad
// pixel its cause's, a good one grey from the left frame's B + G + R, an unscored one black.
// The causes must hold as many values as the sums.
QImage causeImage(std::span<const engine::Cause> causes, const engine::FrameSums& left);

// How hard the PNG encoder squeezes: zlib's default level, or its fastest (level 1: written
// several times faster, the generator's 1282 x 1110 frames 2 % larger).
enum class PngEffort { Default, Fast };

// PNG bytes of a picture, at the picture's own depth (16-bit grey stays 16-bit).
std::vector<uint8_t> encodePng(const QImage& picture, PngEffort effort = PngEffort::Default);

WriteVerdict writePfm(const std::string& path, std::span<const float> map, int32_t width,
                      int32_t height);
WriteVerdict writePng(const std::string& path, const QImage& picture);

}  // namespace stereoprobe::io
