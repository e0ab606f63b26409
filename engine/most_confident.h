#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace stereoprobe::engine {

// For each k of ks (ascending, at most keys.size()): how many of the k pixels with the largest
// keys are bad, equal keys taken in the order the pixels are given. What a sparsification
// curve counts, without sorting: a few passes that fix the k-th key 12, 10 and 10 bits at a time by
// histograms of the pixels that still share its upper bits, then one pass through the run of
// its equal keys. Memory: a few small histograms besides the inputs.
std::vector<int64_t> badAmongLargestKeys(std::span<const uint32_t> keys, std::span<const uint8_t> bad,
                                         std::span<const int64_t> ks);

}  // namespace stereoprobe::engine
