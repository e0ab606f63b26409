// The smallest lane of a vector, for the kernels compiled once per SIMD target: included from
// inside their per-target namespace, after Highway, once per target (hence no #pragma once).
//
// Highway's MinOfLanes reduces 16-bit lanes of a 256- or 512-bit vector by widening them to 32
// bits and reducing those in a chain. Folding the vector in halves down to 128 bits first lets
// the last eight lanes go by SSE4.1's PHMINPOSUW, which Highway uses for 128-bit vectors: a
// few operations instead of some fifteen, and a shorter chain. The aggregation takes this four
// to six times a pixel, where it was a third of the time of a map with 160 disparities.
// Other lane types and targets come out as MinOfLanes gives them.
template <class D>
HWY_INLINE hn::TFromD<D> SmallestLane(D d, hn::Vec<D> v) {
#if HWY_TARGET != HWY_SCALAR
  if constexpr (hn::MaxLanes(D()) * sizeof(hn::TFromD<D>) > 16) {
    const hn::Half<D> half;
    return SmallestLane(half, hn::Min(hn::LowerHalf(half, v), hn::UpperHalf(half, v)));
  }
#endif
#if HWY_TARGET <= HWY_SSE4
  // The smallest of eight 16-bit lanes in the low 16 bits (its index above them), without
  // MinOfLanes' broadcast of it to every lane.
  if constexpr (std::is_same_v<hn::TFromD<D>, uint16_t> && hn::MaxLanes(D()) == 8) {
    return static_cast<uint16_t>(_mm_cvtsi128_si32(_mm_minpos_epu16(v.raw)));
  }
#endif
  return hn::GetLane(hn::MinOfLanes(d, v));
}
