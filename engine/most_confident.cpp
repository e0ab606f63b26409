#include "engine/most_confident.h"

#include <algorithm>
#include <array>

namespace stereoprobe::engine {

namespace {

// The k-th largest key as far as it is known: its upper `fixed` bits are prefix.
struct Cut {
  uint32_t prefix = 0;
  int64_t within = 0;     // how many of the pixels whose keys start with prefix are taken
  int64_t badBefore = 0;  // bad pixels among those with larger keys than the prefix allows
  bool done = false;
  int64_t bad = 0;        // the answer, once done
};

// A key is read as three digits, its upper 12 bits, the next 10 and the last 10: histograms of
// 2^12 and 2^10 bins stay in the nearest cache however the keys crowd.
constexpr int32_t kTopBits = 12;
constexpr int32_t kLowBits = 10;
constexpr uint32_t kLowMask = (uint32_t{1} << kLowBits) - 1;
uint32_t topOf(uint32_t key) { return key >> (32 - kTopBits); }
uint32_t middleOf(uint32_t key) { return (key >> kLowBits) & kLowMask; }
uint32_t lastOf(uint32_t key) { return key & kLowMask; }

// A pixel in a histogram: its count in the lower half, its badness in the upper; fewer than
// 2^32 pixels keep the halves apart.
uint64_t tally(uint8_t bad) { return 1 | uint64_t{bad} << 32; }
int64_t countOf(uint64_t t) { return int64_t(t & 0xFFFFFFFF); }
int64_t badOf(uint64_t t) { return int64_t(t >> 32); }

bool allDone(const std::vector<Cut>& cuts) {
  return std::all_of(cuts.begin(), cuts.end(), [](const Cut& c) { return c.done; });
}

// The distinct prefixes of the pending cuts, sorted: a slot each.
std::vector<uint32_t> pendingPrefixes(const std::vector<Cut>& cuts) {
  std::vector<uint32_t> prefixes;
  for (const Cut& c : cuts) {
    if (!c.done) prefixes.push_back(c.prefix);
  }
  std::sort(prefixes.begin(), prefixes.end());
  prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
  return prefixes;
}

int32_t slotOf(const std::vector<uint32_t>& prefixes, uint32_t prefix) {
  return int32_t(std::lower_bound(prefixes.begin(), prefixes.end(), prefix) - prefixes.begin());
}

// The next `bins` (a power of two) values of every pending cut's key from the histograms its
// prefix's slot holds, the larger values first.
void fixDigit(std::vector<Cut>& cuts, const std::vector<uint32_t>& prefixes, const std::vector<uint64_t>& histograms,
              int32_t bits) {
  for (Cut& c : cuts) {
    if (c.done) continue;
    const uint64_t* bins = histograms.data() + (size_t(slotOf(prefixes, c.prefix)) << bits);
    uint32_t digit = (uint32_t{1} << bits) - 1;
    while (c.within > countOf(bins[digit])) {
      c.within -= countOf(bins[digit]);
      c.badBefore += badOf(bins[digit]);
      --digit;
    }
    c.prefix = c.prefix << bits | digit;
    if (c.within == countOf(bins[digit])) {
      c.done = true;
      c.bad = c.badBefore + badOf(bins[digit]);
    }
  }
}

// The slot of each pending prefix of 22 or 32 bits, found from a key through tables of its
// upper 12 bits, then of its middle 10 and, for 32, of its last 10: constant time a pixel.
class PrefixTable {
 public:
  PrefixTable(const std::vector<uint32_t>& prefixes, int32_t bits) : m_bits(bits), m_top(size_t(1) << kTopBits, -1) {
    for (size_t slot = 0; slot < prefixes.size(); ++slot) {
      const uint32_t key = prefixes[slot] << (32 - bits);
      size_t at = tableOf(m_top[topOf(key)]) | middleOf(key);
      if (bits == 32) at = tableOf(m_tables[at]) | lastOf(key);
      m_tables[at] = int16_t(slot);
    }
  }
  // -1 when no pending prefix is the key's.
  int32_t of(uint32_t key) const {
    int32_t entry = m_top[topOf(key)];
    if (entry >= 0) entry = m_tables[(size_t(entry) << kLowBits) | middleOf(key)];
    if (entry >= 0 && m_bits == 32) entry = m_tables[(size_t(entry) << kLowBits) | lastOf(key)];
    return entry;
  }

 private:
  // The first index of the table an entry leads to, made when it leads nowhere yet. The entry
  // may lie in m_tables: it is written before they grow and not read after.
  size_t tableOf(int16_t& entry) {
    if (entry >= 0) return size_t(entry) << kLowBits;
    const size_t first = m_tables.size();
    entry = int16_t(first >> kLowBits);
    m_tables.resize(first + (size_t(1) << kLowBits), -1);
    return first;
  }

  int32_t m_bits;
  std::vector<int16_t> m_top;
  std::vector<int16_t> m_tables;
};

// Every key fixed: each pending cut takes the first `within` pixels of its run of equal keys.
void countInsideRuns(std::span<const uint32_t> keysGiven, std::span<const uint8_t> bad, std::vector<Cut>& cuts) {
  const std::vector<uint32_t> keys = pendingPrefixes(cuts);
  const PrefixTable runOf(keys, 32);
  std::vector<int64_t> seen(keys.size(), 0), badSeen(keys.size(), 0);
  std::vector<std::vector<Cut*>> waiting(keys.size());  // per run, the largest `within` first
  for (Cut& c : cuts) {
    if (!c.done) waiting[size_t(slotOf(keys, c.prefix))].push_back(&c);
  }
  for (auto& list : waiting) {
    std::sort(list.begin(), list.end(), [](const Cut* a, const Cut* b) { return a->within > b->within; });
  }
  for (size_t i = 0; i < keysGiven.size(); ++i) {
    const int32_t run = runOf.of(keysGiven[i]);
    if (run < 0) continue;
    badSeen[size_t(run)] += bad[i];
    std::vector<Cut*>& list = waiting[size_t(run)];
    for (++seen[size_t(run)]; !list.empty() && list.back()->within == seen[size_t(run)]; list.pop_back()) {
      list.back()->done = true;
      list.back()->bad = list.back()->badBefore + badSeen[size_t(run)];
    }
  }
}

}  // namespace

std::vector<int64_t> badAmongLargestKeys(std::span<const uint32_t> keys, std::span<const uint8_t> bad,
                                         std::span<const int64_t> ks) {
  std::vector<Cut> cuts;
  for (const int64_t k : ks) cuts.push_back({0, k, 0, k == 0, 0});
  const auto answers = [&cuts] {
    std::vector<int64_t> counts;
    for (const Cut& c : cuts) counts.push_back(c.bad);
    return counts;
  };
  if (allDone(cuts)) return answers();

  // The upper 12 bits, from every pixel.
  std::vector<uint64_t> histograms(size_t(1) << kTopBits, 0);
  for (size_t i = 0; i < keys.size(); ++i) histograms[topOf(keys[i])] += tally(bad[i]);
  fixDigit(cuts, {0}, histograms, kTopBits);
  if (allDone(cuts)) return answers();

  // The middle 10 bits, from the pixels that share a pending cut's upper 12.
  std::vector<uint32_t> prefixes = pendingPrefixes(cuts);
  std::vector<int16_t> topSlot(size_t(1) << kTopBits, -1);
  for (size_t slot = 0; slot < prefixes.size(); ++slot) topSlot[prefixes[slot]] = int16_t(slot);
  histograms.assign(prefixes.size() << kLowBits, 0);
  for (size_t i = 0; i < keys.size(); ++i) {
    const int32_t slot = topSlot[topOf(keys[i])];
    if (slot >= 0) histograms[(size_t(slot) << kLowBits) | middleOf(keys[i])] += tally(bad[i]);
  }
  fixDigit(cuts, prefixes, histograms, kLowBits);
  if (allDone(cuts)) return answers();

  // The last 10 bits, from the pixels that share a pending cut's upper 22.
  prefixes = pendingPrefixes(cuts);
  const PrefixTable middleSlot(prefixes, kTopBits + kLowBits);
  histograms.assign(prefixes.size() << kLowBits, 0);
  for (size_t i = 0; i < keys.size(); ++i) {
    const int32_t slot = middleSlot.of(keys[i]);
    if (slot >= 0) histograms[(size_t(slot) << kLowBits) | lastOf(keys[i])] += tally(bad[i]);
  }
  fixDigit(cuts, prefixes, histograms, kLowBits);
  if (!allDone(cuts)) countInsideRuns(keys, bad, cuts);
  return answers();
}

}  // namespace stereoprobe::engine
