#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/regions.h"
#include "engine/scores.h"

// How far a map's estimates can be trusted, pixel by pixel, from the method's own final cost
// (C for a window sum, S for semi-global aggregation), and how well each confidence sorts the
// bad estimates last: the sparsification curve.
namespace stereoprobe::engine {

enum class Confidence {
  Ratio,      // the peak ratio: the best cost outside d* +- 1 over C(d*) (peakRatioOf), a float;
              // +inf where no d lies outside d* +- 1
  Cost,       // -C(d*)
  Curvature,  // C(d* - 1) + C(d* + 1) - 2 C(d*); at an end of the range the missing neighbour is
              // replaced by the other one; 0 over a range of one disparity
};
inline constexpr int32_t kConfidenceCount = 3;

// Every pixel's confidence, refused or not, as a PFM holds it: the ratio as computed, the
// others exact up to 2^24 in magnitude and rounded to the nearest float beyond.
std::vector<float> confidenceMap(Confidence kind, const DecisionCosts& costs);

inline constexpr int32_t kSparsificationSteps = 20;

// Over the n pixels with an estimate and a known truth, most confident first (equal confidences
// in the order of the rows from the top and of the pixels from the left): for i = 1..20 the
// first k_i = floor(i n / 20) and the percent b_i of them that are bad (|estimate - truth| > T).
// The optimal order puts every bad pixel last: b*_i = 100 max(0, k_i - (n - bad)) / k_i. Each
// area is (1/20) (b_1 / 2 + b_2 + ... + b_19 + b_20 / 2), in percent. A point with k_i = 0
// (n < 20) is NaN, and so is an area that needs one.
struct Sparsification {
  int64_t pixels = 0;  // n
  int64_t bad = 0;     // of them
  std::array<double, kSparsificationSteps> curve{};    // b_i, percent
  std::array<double, kSparsificationSteps> optimal{};  // b*_i, percent
  double area = 0;         // percent
  double optimalArea = 0;  // percent
};

// What each pixel counts for in a curve (an estimate and a known truth: good or bad), in the
// order of ties, the rows from the top and the pixels from the left: the same for every
// confidence, found once.
struct CountedPixels {
  int32_t width = 0;              // pixels
  int32_t height = 0;             // pixels
  std::vector<uint8_t> verdicts;  // verdict:: values (most_confident.h), rows from the top
  int64_t pixels = 0;             // counted
  int64_t badCount = 0;           // of them
};
// Throws std::invalid_argument when the map and the truth differ in size.
CountedPixels countedPixelsOf(std::span<const float> map, const GroundTruth& truth, double badThreshold);

// The counted pixels must come from a map of the costs' size (throws std::invalid_argument
// when a cost array is missing or of another size). keys: room for a key a pixel, reused from
// curve to curve (grown when it is smaller; its contents are not read).
Sparsification sparsificationOf(Confidence kind, const CountedPixels& counted, const DecisionCosts& costs,
                                std::vector<uint32_t>& keys);

// Throws std::invalid_argument when the map, the truth and the costs differ in size.
Sparsification sparsificationOf(Confidence kind, std::span<const float> map, const GroundTruth& truth,
                                const DecisionCosts& costs, double badThreshold);
// Every confidence's, by Confidence, sharing the one pass that finds the pixels counted.
std::array<Sparsification, kConfidenceCount> sparsificationsOf(std::span<const float> map, const GroundTruth& truth,
                                                               const DecisionCosts& costs, double badThreshold);

}  // namespace stereoprobe::engine
