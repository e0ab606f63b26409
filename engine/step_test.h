#pragma once

#include <cstdint>

namespace stereoprobe::engine::detail {

// Whether |double(a) - double(b)| reaches a threshold (at least it, or more than it), for two
// finite floats a and b; never where either is infinite or NaN. The rules read the difference
// in double; over whole rows it is taken in float first, which the compiler vectorises, and
// again in double only where the float difference lies too near the threshold to settle it.
//
// Why the float difference settles the rest: for finite floats the exact difference D is within
// 2^-24 |D| of its float rounding F (an overflow to inf aside) and within 2^-53 |D| of its double
// one, which is finite. So F >= threshold (1 + 2^-20) puts both |D| and its double above the
// threshold, and F < threshold (1 - 2^-20) both below it. Subnormal results err by 2^-150 at
// most, far below 2^-20 of a threshold of 2^-100 or more; and F = inf means |D| > 2^127, above a
// threshold of 2^100 or less. Thresholds outside 2^-100..2^100 (and 0) go the exact way.
class StepTest {
 public:
  StepTest(double threshold, bool orEqual);

  // out[x] |= 1 where a[x] and b[x] are finite and their difference passes.
  void orInto(const float* a, const float* b, int32_t count, uint8_t* out) const;

 private:
  bool passesExactly(float a, float b) const;

  double m_threshold;
  bool m_orEqual;
  bool m_inFloat;  // the threshold lies where the float difference can settle most pixels
  float m_surelyAbove = 0;
  float m_surelyBelow = 0;
};

}  // namespace stereoprobe::engine::detail
