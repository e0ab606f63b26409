// One rebuild of the 7 x 7 table: 49 cells of up to 441 pixel pairs each.
#include <benchmark/benchmark.h>

#include "core/shift_table.h"
#include "tools/samples/random_dot.h"

namespace {

using namespace stereoprobe;

// The loops cover exactly the 640 x 480 set as the frame size, and each pixel's channels are
// reordered to blue, green, red.
PairPtr randomPair() {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  const samples::StereoImages images = samples::randomDotPair({.width = 640, .height = 480});
  for (int32_t x = 0; x < 640; ++x) {
    for (int32_t y = 0; y < 480; ++y) {
      const samples::Rgb l = images.left.at(x, y);
      const samples::Rgb r = images.right.at(x, y);
      pair->LeftPixels[x][y] = {l.blue, l.green, l.red};
      pair->RightPixels[x][y] = {r.blue, r.green, r.red};
    }
  }
  pair->FrameWidth = 640;
  pair->FrameHeight = 480;
  return pair;
}

// Arguments: the radius, and whether the aims sit at a corner, where windows reach outside.
void BM_ShiftTable(benchmark::State& state) {
  // Built on the first call and kept for all six argument combinations, so generation stays
  // outside the timed loop and they all compare the same pixels.
  static const PairPtr pair = randomPair();
  const int32_t radius = static_cast<int32_t>(state.range(0));
  const bool corner = state.range(1) != 0;
  // At radius 3 the corner window covers x -1..5 and y 476..482, beyond the frame's 0..639 and
  // 0..479; at radius 10 the central one stays inside.
  const FramePoint aim = corner ? FramePoint{2, 479} : FramePoint{320, 240};
  for (auto _ : state) {
    const ShiftTable table = compareNeighbourhoods(*pair, aim, aim, radius);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_ShiftTable)
    ->ArgsProduct({{0, 3, 10}, {0, 1}})
    ->ArgNames({"radius", "corner"})
    ->Unit(benchmark::kMicrosecond);

void BM_ShiftTableText(benchmark::State& state) {
  static const PairPtr pair = randomPair();
  // Made once before the loop, so only the conversion to text is timed.
  const ShiftTable table = compareNeighbourhoods(*pair, {320, 240}, {320, 240}, 10);
  for (auto _ : state) benchmark::DoNotOptimize(shiftTableText(table));
}
BENCHMARK(BM_ShiftTableText)->Unit(benchmark::kMicrosecond);

}  // namespace
