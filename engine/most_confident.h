#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stereoprobe::engine {

// What a pixel counts for in a sparsification curve.
namespace verdict {
inline constexpr uint8_t kNotCounted = 0;  // no estimate or no truth
inline constexpr uint8_t kGood = 1;
inline constexpr uint8_t kBad = 2;
}  // namespace verdict

// For each k of ks (ascending, at most the pixels counted): how many of the k counted pixels
// with the largest keys are bad, equal keys taken in the order the pixels are given. What a
// sparsification curve counts, without sorting: a histogram of the keys' upper 16 bits above
// the smallest key (all of them when the keys span fewer than 2^16 values) fixes each k-th key's
// bin; the pixels of the bins that still hold a cut are gathered in their order and counted
// again on the lower bits the same way; a cut that falls inside a run of equal keys takes the
// first pixels of the run in one more pass, which stops at the last such cut. Two passes over
// every key at most; besides the keys and verdicts, a histogram of at most 2^16 bins and the
// gathered pixels. A pixel not counted adds nothing anywhere, whatever its key.
std::vector<int64_t> badAmongLargestKeys(std::span<const uint32_t> keys, std::span<const uint8_t> verdicts,
                                         std::span<const int64_t> ks);

}  // namespace stereoprobe::engine
