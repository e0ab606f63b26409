#include "engine/most_confident.h"

#include <algorithm>
#include <bit>

#include "engine/large_buffer.h"

namespace stereoprobe::engine {

namespace {

// A k of the caller's still to be counted: `within` more pixels to take from the keys a level
// reads, the largest first; `badBefore` bad pixels among those taken already.
struct Cut {
  int64_t within = 0;
  int64_t badBefore = 0;
  int64_t* answer = nullptr;
};

// Bins per level at most: 2^16 tallies of 8 bytes stay in the second-level cache.
constexpr int32_t kDigitBits = 16;

// A pixel in a histogram by its verdict: its count in the lower half, its badness in the upper;
// fewer than 2^32 pixels keep the halves apart.
constexpr uint64_t kTally[3] = {0, 1, 1 | uint64_t{1} << 32};
int64_t countOf(uint64_t t) { return int64_t(t & 0xFFFFFFFF); }
int64_t badOf(uint64_t t) { return int64_t(t >> 32); }

// The cuts that fall inside one bin, ascending in `within`.
struct Pending {
  uint32_t bin = 0;
  int64_t pixels = 0;  // the bin's
  std::vector<Cut> cuts;
};

// The bins that hold a pending cut, and each one's slot: a bit a bin (8 KiB for 2^16 bins, in
// the nearest cache) turns most pixels away before the slot's table is read.
class PendingBins {
 public:
  PendingBins(size_t bins, const std::vector<Pending>& pending);
  bool holds(uint32_t bin) const { return (m_bits[bin >> 6] >> (bin & 63) & 1) != 0; }
  int32_t slotOf(uint32_t bin) const { return m_slots[bin]; }

 private:
  std::vector<uint64_t> m_bits;
  std::vector<int8_t> m_slots;  // at most 20 cuts, so at most 20 slots
};

PendingBins::PendingBins(size_t bins, const std::vector<Pending>& pending)
    : m_bits((bins + 63) / 64, 0), m_slots(bins, -1) {
  for (size_t slot = 0; slot < pending.size(); ++slot) {
    m_bits[pending[slot].bin >> 6] |= uint64_t{1} << (pending[slot].bin & 63);
    m_slots[pending[slot].bin] = int8_t(slot);
  }
}

// Walks the bins from the largest keys down: a cut that ends exactly at the end of a bin is
// answered, the others are left pending in their bin with `within` counted from its start.
std::vector<Pending> placeCuts(const std::vector<uint64_t>& histogram, std::span<const Cut> cuts) {
  std::vector<Pending> pending;
  int64_t above = 0, badAbove = 0;
  size_t next = 0;
  for (size_t bin = histogram.size(); bin-- > 0 && next < cuts.size();) {
    const int64_t count = countOf(histogram[bin]);
    for (; next < cuts.size() && cuts[next].within <= above + count; ++next) {
      Cut cut = cuts[next];
      cut.within -= above;
      cut.badBefore += badAbove;
      if (cut.within == count) {
        *cut.answer = cut.badBefore + badOf(histogram[bin]);
        continue;
      }
      if (pending.empty() || pending.back().bin != bin) pending.push_back({uint32_t(bin), count, {}});
      pending.back().cuts.push_back(cut);
    }
    above += count;
    badAbove += badOf(histogram[bin]);
  }
  return pending;
}

// Cuts inside runs of equal keys (bin = key - lowest): each takes the first `within` pixels of
// its run in the order given. Stops once the last cut is answered.
void countInsideRuns(std::span<const uint32_t> keys, std::span<const uint8_t> verdicts, uint32_t lowest, size_t bins,
                     std::vector<Pending>& pending) {
  const PendingBins runs(bins, pending);
  size_t open = 0;
  for (const Pending& p : pending) open += p.cuts.size();
  std::vector<int64_t> seen(pending.size(), 0), badSeen(pending.size(), 0);
  std::vector<size_t> nextCut(pending.size(), 0);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!runs.holds(keys[i] - lowest) || verdicts[i] == verdict::kNotCounted) continue;
    const int32_t slot = runs.slotOf(keys[i] - lowest);
    const int64_t count = ++seen[size_t(slot)];
    badSeen[size_t(slot)] += verdicts[i] == verdict::kBad;
    const std::vector<Cut>& cuts = pending[size_t(slot)].cuts;
    for (size_t& c = nextCut[size_t(slot)]; c < cuts.size() && cuts[c].within == count; ++c) {
      *cuts[c].answer = cuts[c].badBefore + badSeen[size_t(slot)];
      if (--open == 0) return;
    }
  }
}

// Answers the cuts (ascending in `within`, each 1..the pixels counted) over these keys.
void resolve(std::span<const uint32_t> keys, std::span<const uint8_t> verdicts, std::span<const Cut> cuts) {
  // Over every key, counted or not: a plain loop the compiler vectorises.
  uint32_t lowest = keys[0], highest = keys[0];
  for (const uint32_t key : keys) {
    lowest = std::min(lowest, key);
    highest = std::max(highest, key);
  }
  const int32_t shift = std::max(0, int32_t(std::bit_width(highest - lowest)) - kDigitBits);
  const size_t bins = size_t((highest - lowest) >> shift) + 1;
  // Up to 512 KiB: mapped in one call rather than page by page in a fresh process.
  std::vector<uint64_t> histogram = detail::filledVector(bins, uint64_t{0});
  for (size_t i = 0; i < keys.size(); ++i) histogram[(keys[i] - lowest) >> shift] += kTally[verdicts[i]];
  std::vector<Pending> pending = placeCuts(histogram, cuts);
  if (pending.empty()) return;
  if (shift == 0) return countInsideRuns(keys, verdicts, lowest, bins, pending);

  // The counted pixels of the pending bins, in their order, with the bits below the bin's.
  const PendingBins gathered(bins, pending);
  std::vector<std::vector<uint32_t>> lowKeys(pending.size());
  std::vector<std::vector<uint8_t>> lowVerdicts(pending.size());
  int64_t left = 0;
  for (size_t slot = 0; slot < pending.size(); ++slot) {
    lowKeys[slot].reserve(size_t(pending[slot].pixels));
    lowVerdicts[slot].reserve(size_t(pending[slot].pixels));
    left += pending[slot].pixels;
  }
  const uint32_t lowMask = (uint32_t{1} << shift) - 1;
  for (size_t i = 0; i < keys.size() && left > 0; ++i) {
    const uint32_t above = keys[i] - lowest;
    if (!gathered.holds(above >> shift) || verdicts[i] == verdict::kNotCounted) continue;
    const int32_t slot = gathered.slotOf(above >> shift);
    lowKeys[size_t(slot)].push_back(above & lowMask);
    lowVerdicts[size_t(slot)].push_back(verdicts[i]);
    --left;
  }
  for (size_t slot = 0; slot < pending.size(); ++slot) {
    resolve(lowKeys[slot], lowVerdicts[slot], pending[slot].cuts);
  }
}

}  // namespace

std::vector<int64_t> badAmongLargestKeys(std::span<const uint32_t> keys, std::span<const uint8_t> verdicts,
                                         std::span<const int64_t> ks) {
  std::vector<int64_t> answers(ks.size(), 0);
  std::vector<Cut> cuts;
  for (size_t i = 0; i < ks.size(); ++i) {
    if (ks[i] > 0) cuts.push_back({ks[i], 0, &answers[i]});
  }
  if (!cuts.empty()) resolve(keys, verdicts, cuts);
  return answers;
}

}  // namespace stereoprobe::engine
