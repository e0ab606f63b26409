#pragma once

#include <cstdint>
#include <vector>

#include "tools/samples/bmp_writer.h"

namespace stereoprobe::samples {

// A stereo pair that looks like a place rather than noise, with the exact disparity of every
// left pixel known. The scene, as the left camera sees it: a far textured wall with a band of
// repeated stripes, a ground plane that slants toward the viewer from the horizon to the
// bottom row (with a plain, texture-less road on it), a box and a thin pole facing the camera,
// a panel that slants away from it across its width, and a plain yellow disc. Each surface is
// painted in left-image coordinates and has a disparity that is affine in x and y, so the
// right frame is rendered exactly: its pixel x shows whatever the nearest surface holds at the
// left position x_l with x_l - d(x_l, y) = x. The near edges of objects hide strips of what is
// behind them from one camera or the other (occlusions).
//
// Disparities follow the engine: the left pixel (x, y) matches the right pixel (x - d, y), so a
// nearer surface has a larger d. All of them lie in (0, maxDisparity], the nearest point (the
// bottom of the ground) at 0.95 maxDisparity.
struct SceneLayout {
  int32_t width = 640;       // pixels, at least kMinSceneSize
  int32_t height = 480;      // pixels, at least kMinSceneSize
  uint32_t seed = 1;
  int32_t maxDisparity = 0;  // pixels, 1..width / 2; 0: width / 8
  int32_t noise = 2;         // sensor noise: each sample moves by up to this many levels,
                             // independently in each frame; 0..64
  // Rows the right frame is moved up by (negative: down), as a pair that is not quite
  // rectified: the left pixel (x, y) then shows in the right frame at (x - d, y + shift). The
  // frames are rendered again, nothing is cut off. |shift| < height.
  int32_t verticalShift = 0;
  // Degrees the right camera is turned about its optical axis (anticlockwise as its frame shows
  // the scene): its rows slant across the left frame's, as two photos taken by hand give them.
  // The right frame is rendered moved by the shift and then turned about its centre, nothing is
  // cut off; the ground truth stays the unturned pair's. |rightTurn| <= kMaxRightTurn.
  double rightTurn = 0;
};

inline constexpr double kMaxRightTurn = 10;  // degrees

inline constexpr int32_t kMinSceneSize = 8;  // pixels, so that every object covers a pixel

struct StereoScene {
  Image left;
  Image right;
  int32_t maxDisparity = 0;  // pixels, as used (the default filled in)
  // Per left pixel, row-major with the bottom row first ((y) * width + x): the true disparity,
  // or NaN where the matching right position lies outside the right frame or is hidden there
  // behind a nearer surface.
  std::vector<float> groundTruth;
  // The same layout: the disparity of the surface every left pixel shows, seen by the right
  // camera or not (a Middlebury ground truth knows it everywhere; its mask tells which pixels
  // are occluded).
  std::vector<float> disparity;
};

// Deterministic: the same layout gives the same pixels and disparities every time. Throws
// std::invalid_argument for a layout outside the limits above.
StereoScene stereoScene(const SceneLayout& layout);

}  // namespace stereoprobe::samples
