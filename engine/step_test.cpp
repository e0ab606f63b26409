/*
 * Marks which float pairs differ by enough, one output byte per pair. The constructor brackets the
 * threshold between two float bounds; orInto settles pairs outside that bracket in float, chunk by
 * chunk, and sends those inside it to passesExactly. With a threshold too small or too large for
 * the bracket, passesExactly decides pair by pair.
 */
#include "engine/step_test.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace stereoprobe::engine::detail {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr double kMargin = 1.0 / (1 << 20);
constexpr int32_t kChunk = 256;  // pixels whose doubts are kept at a time

}  // namespace

StepTest::StepTest(double threshold, bool orEqual)
    : m_threshold(threshold), m_orEqual(orEqual),
      m_inFloat(threshold >= std::ldexp(1.0, -100) && threshold <= std::ldexp(1.0, 100)) {
  if (m_inFloat) {
    // A threshold of 1 gives bounds near 0.999999 and 1.000001, so a step of exactly 1 goes to the
    // double test, where m_orEqual decides.
    m_surelyAbove = static_cast<float>(threshold * (1 + kMargin));
    m_surelyBelow = static_cast<float>(threshold * (1 - kMargin));
  }
}

bool StepTest::passesExactly(float a, float b) const {
  // Negated so that NaN, which fails every such comparison, is refused too.
  if (!(std::abs(a) < kInfinity) || !(std::abs(b) < kInfinity)) return false;
  const double step = std::abs(double(a) - double(b));
  return m_orEqual ? step >= m_threshold : step > m_threshold;
}

void StepTest::orInto(const float* a, const float* b, int32_t count, uint8_t* out) const {
  if (!m_inFloat) {
    for (int32_t x = 0; x < count; ++x) out[x] |= uint8_t(passesExactly(a[x], b[x]));
    return;
  }
  uint8_t doubt[kChunk];
  for (int32_t first = 0; first < count; first += kChunk) {
    const int32_t n = std::min(kChunk, count - first);
    const float* left = a + first;
    const float* right = b + first;
    uint8_t* result = out + first;
    int32_t doubtful = 0;
    for (int32_t x = 0; x < n; ++x) {
      const bool finite = (std::abs(left[x]) < kInfinity) & (std::abs(right[x]) < kInfinity);
      const float step = std::abs(left[x] - right[x]);
      const bool above = step >= m_surelyAbove;
      const bool near = finite & !above & (step >= m_surelyBelow);
      result[x] |= uint8_t(finite & above);
      doubt[x] = uint8_t(near);
      doubtful += near;
    }
    // The count ends this pass at the last doubtful pair, or before it starts when there is none.
    for (int32_t x = 0; doubtful > 0 && x < n; ++x) {
      if (doubt[x] == 0) continue;
      result[x] |= uint8_t(passesExactly(left[x], right[x]));
      --doubtful;
    }
  }
}

}  // namespace stereoprobe::engine::detail
