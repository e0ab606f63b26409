#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stereoprobe::engine {

// How a pixel with known ground truth but no estimate is scored.
enum class HolesMode {
  Bad,      // it counts as bad at every threshold and as a D1 outlier
  Exclude,  // the error scores look only at pixels that have an estimate
  Fill,     // holes are filled along their row first (fillHoles), then scored as Bad
};

// The true disparity of every left pixel, in the engine's layout: row-major with the bottom row
// first, pixel (X, Y) at (Y - 1) * width + (X - 1). NaN where the truth is unknown.
struct GroundTruth {
  int32_t width = 0;              // pixels
  int32_t height = 0;             // pixels
  std::vector<float> disparity;   // pixels of disparity; width * height values
};

// Which left pixels the right camera sees, in the engine's layout, as Middlebury's
// mask0nocc.png gives it: kNonOccluded where it sees the point, 128 where the point is hidden
// from it (occluded), 0 where the truth is unknown. Other values count as not non-occluded.
struct OcclusionMask {
  int32_t width = 0;            // pixels
  int32_t height = 0;           // pixels
  std::vector<uint8_t> value;   // width * height values
};
inline constexpr uint8_t kNonOccluded = 255;

// Every percentage is of the pixels the scores look at (see HolesMode), in 0..100. A score over
// no pixels at all is NaN: there is nothing it could honestly say.
struct Scores {
  double bad05 = 0;    // percent with no estimate or |d - gt| > 0.5
  double bad1 = 0;     // ... > 1
  double bad2 = 0;     // ... > 2
  double bad4 = 0;     // ... > 4
  double avgerr = 0;   // mean |d - gt| in pixels, over known pixels that have an estimate
  double rms = 0;      // root mean square of d - gt in pixels, over the same pixels
  double density = 0;  // percent of known pixels that have an estimate (after filling, for Fill)
  double d1 = 0;       // percent with no estimate or |d - gt| > 3 and > 5 % of gt (KITTI outliers)
  int64_t knownPixels = 0;  // pixels whose ground truth is known, whatever the mode
};

// A map value that is not finite is no estimate; the engine writes +inf for it. Every threshold
// is strict: an error of exactly 1 is not bad_1. Errors are taken in double from the floats.
// Throws std::invalid_argument when the map does not hold width * height values of the truth.
Scores scoreMap(std::span<const float> map, const GroundTruth& truth, HolesMode holes);

// The truth kept where the mask is kNonOccluded and unknown everywhere else: scoreMap against it
// gives the scores over the non-occluded known pixels. Throws std::invalid_argument when the
// mask and the truth differ in size.
GroundTruth nonOccludedTruth(const GroundTruth& truth, const OcclusionMask& mask);

// Each run of missing estimates within a row takes the smaller of the two estimates on either
// side of it (the farther surface: a hole is usually an occlusion, seen behind the nearer one);
// a run at either end of a row takes the one estimate beside it. A row without any estimate is
// left as it is. The map is row-major, width * height values; throws std::invalid_argument
// when it is not.
std::vector<float> fillHoles(std::span<const float> map, int32_t width, int32_t height);

}  // namespace stereoprobe::engine
