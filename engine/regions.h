#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/disparity.h"
#include "engine/scores.h"

// Where a map is wrong and why: every known pixel sorted into regions by exact rules on the
// ground truth and the left frame alone (never on a method's output), and every bad pixel given
// one cause. Integer rules where the inputs are integers, so the window, the command-line tools
// and the tests agree to the last pixel. Maps are in the engine's layout: row-major, bottom row
// first, pixel (X, Y) at (Y - 1) * width + (X - 1).
namespace stereoprobe::engine {

// The numbers of the rules, with the command line's defaults.
struct RegionRules {
  double badThreshold = 2.0;         // T, pixels: bad is no estimate or |estimate - truth| > T
  int32_t texturelessWidth = 1;      // w: the texture is measured over (2w + 1)^2 pixels, 0..20
  int32_t texturelessThreshold = 4;  // t: grey levels per channel, 0..255
  double discontinuityGap = 2.0;     // pixels of true disparity between 4-neighbours at an edge
  int32_t discontinuityWidth = 4;    // half-width of the window that looks for an edge, 0..20
  int32_t ambiguityPercent = 10;     // P: a rival within (100 + P) % of C(d*) is ambiguous, 0..100

  friend bool operator==(const RegionRules&, const RegionRules&) = default;
};

inline constexpr int32_t kMaxRegionWidth = 20;

// nullopt when every number is in its range; else one line naming the option, as the command
// line spells it: "--textureless-width 21 is outside 0..20".
std::optional<std::string> regionRulesProblem(const RegionRules& rules);

// B + G + R of every pixel of a frame (the samples as the engine holds them, -1..255 each, so
// that a sum fits 16 bits).
struct FrameSums {
  int32_t width = 0;        // pixels
  int32_t height = 0;       // pixels
  std::vector<int16_t> sum; // width * height values, -3..765
};

// What the rules say of each pixel, as bits of one byte.
namespace region {
inline constexpr uint8_t kKnown = 1;          // the truth is finite
inline constexpr uint8_t kOccluded = 2;       // known, and the right camera does not see it
inline constexpr uint8_t kTextureless = 4;    // the left frame is flat around it (any pixel)
inline constexpr uint8_t kDiscontinuity = 8;  // known, not occluded, near a depth edge
}  // namespace region

struct RegionMap {
  int32_t width = 0;           // pixels
  int32_t height = 0;          // pixels
  std::vector<uint8_t> flags;  // region:: bits, width * height values
};

// The regions the scores are given over, in the order every table lists them.
enum class Region { All, NonOccluded, Occluded, Textureless, Discontinuity };
inline constexpr int32_t kRegionCount = 5;

// Whether a pixel's flags put it in the region: all = known; nonocc = known, not occluded;
// occluded; textureless = known, not occluded, texture-less; discontinuity.
bool inRegion(uint8_t flags, Region region);

// The rules, each exact:
// - Occluded. With a mask: a known pixel whose mask value is not kNonOccluded (128 in
//   Middlebury's masks; a known pixel the mask calls unknown, 0, counts here too, so that
//   nonocc is what the non-occluded scores count). Without one, from the truth: the known
//   pixel (X, Y) with true d matches the right column m = X - round(d), round(v) = floor(v +
//   0.5); it is occluded when m lies outside 1..width, or when a known pixel of row Y that
//   matches the same m has a true disparity above d + 1 (a nearer surface hides it).
// - Texture-less. g = B + G + R; h(X, Y) = the largest of |g(X, Y) - g(X - 1, Y)| and
//   |g(X + 1, Y) - g(X, Y)| over the neighbours inside the frame (0 in a frame one pixel wide).
//   A pixel is texture-less when the sum of h^2 over the (2w + 1)^2 window clipped to the frame
//   is below (3t)^2 n, n the window's pixels inside the frame (the mean h^2 below (3t)^2).
// - Discontinuity. An edge pixel is a known pixel with a known 4-neighbour whose true
//   disparity differs by at least the gap; the region is the known, not occluded pixels with
//   an edge pixel in the (2 width + 1)^2 window around them.
// The truth, the mask and the sums must be of one size, and the rules valid: throws
// std::invalid_argument otherwise.
RegionMap regionMapOf(const GroundTruth& truth, const OcclusionMask* mask, const FrameSums& left,
                      const RegionRules& rules);

// A pixel's verdict: not scored, good, or bad with its cause, the first of the bad causes that
// holds in this order.
enum class Cause : uint8_t {
  Unscored,       // the truth is unknown, or a hole when holes are not counted
  Good,           // known, and the estimate within T
  Occluded,       // bad, occluded
  Discontinuity,  // bad, near a depth edge
  Textureless,    // bad, texture-less
  Ambiguous,      // bad, and a rival outside d* +- 1 costs at most (100 + P) % of C(d*)
  Other,          // bad, none of the above
};
inline constexpr int32_t kCauseCount = 5;  // the bad ones, Occluded..Other

inline bool isBad(Cause cause) { return cause >= Cause::Occluded; }
// 0 for Occluded .. 4 for Other; the bad causes only.
inline int32_t causeIndex(Cause cause) { return static_cast<int32_t>(cause) - static_cast<int32_t>(Cause::Occluded); }
inline Cause causeAt(int32_t index) { return static_cast<Cause>(index + static_cast<int32_t>(Cause::Occluded)); }

// The cause picture's colours, one per bad cause (Okabe and Ito's palette, which colour-blind
// eyes tell apart too): occluded blue (0, 114, 178), discontinuity vermillion (213, 94, 0),
// textureless sky blue (86, 180, 233), ambiguous reddish purple (204, 121, 167), other yellow
// (240, 228, 66). A good pixel is grey from the left frame's brightness, 64 + max(0, B + G + R)
// / 6 in every channel (64..191: dimmed, so that the colours stand out); an unscored pixel is
// black.
struct Rgb8 {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb8&, const Rgb8&) = default;
};
Rgb8 causeColour(Cause cause, int32_t frameSum);

// The costs a cause and a confidence read, as the engine's extras give them: winnerCosts,
// rivalCosts and curvatures (regionExtras). Three arrays of a frame, not the five the winner
// and its neighbours' costs would take.
struct DecisionCosts {
  std::span<const int32_t> best;       // C(d*)
  std::span<const int32_t> rival;      // the best cost outside d* +- 1, detail::kNoRival for none
  std::span<const int32_t> curvature;  // C(d* - 1) + C(d* + 1) - 2 C(d*) (DisparityResult::curvature)
};
Extras regionExtras();
DecisionCosts decisionCostsOf(const DisparityResult& result);

// Every pixel's verdict. Holes as the scores take them: Bad counts a hole as bad (its cause
// found as any bad pixel's), Exclude leaves it unscored, Fill scores the map filled along its
// rows (fillHoles). Throws std::invalid_argument when the sizes differ or a cost is missing.
std::vector<Cause> causesOf(std::span<const float> map, const GroundTruth& truth,
                            const RegionMap& regions, const DecisionCosts& costs,
                            const RegionRules& rules, HolesMode holes);

// A region's count: its scored pixels and the bad ones among them.
struct RegionCount {
  int64_t pixels = 0;
  int64_t bad = 0;
  double badPercent() const;  // NaN over no pixels
};

struct RegionReport {
  std::array<RegionCount, kRegionCount> regions;  // by Region
  std::array<int64_t, kCauseCount> causes{};      // bad pixels by causeIndex; they sum to
                                                  // regions[All].bad
};

RegionReport regionReportOf(const RegionMap& regions, std::span<const Cause> causes);

// causesOf and regionReportOf of its causes, counted in the same pass.
struct CausesAndReport {
  std::vector<Cause> causes;
  RegionReport report;
};
CausesAndReport causesWithReportOf(std::span<const float> map, const GroundTruth& truth, const RegionMap& regions,
                                   const DecisionCosts& costs, const RegionRules& rules, HolesMode holes);

}  // namespace stereoprobe::engine
