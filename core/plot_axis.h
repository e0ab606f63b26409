#pragma once

#include <cstdint>
#include <vector>

namespace stereoprobe {

// One axis of a plot: the values low..high drawn from pixel `first` to pixel `last` of the
// control. `last` may lie before `first`: a vertical axis grows upwards on the screen.
struct PlotAxis {
  double low;     // value drawn at `first`
  double high;    // value drawn at `last`; always > low
  int32_t first;  // pixel of the control
  int32_t last;   // pixel of the control; != first
};

// An axis over low..high; a single value (low == high) is shown in the middle of a range one
// unit wide, so a range of one disparity or a flat curve still has a place on the screen.
PlotAxis plotAxis(double low, double high, int32_t first, int32_t last);

// Where a value is drawn, in pixels of the control (not rounded: lines are drawn there).
double pixelOf(const PlotAxis& axis, double value);

// The integer in lowest..highest nearest to the value under pixel p, halves rounded up: a click
// anywhere on the plot picks the disparity whose column is nearest.
int32_t nearestInteger(const PlotAxis& axis, int32_t p, int32_t lowest, int32_t highest);

// Integer tick values inside low..high, multiples of a step of 1, 2 or 5 times a power of ten,
// the smallest such step that gives at most maxCount ticks (at least one tick when the axis
// holds an integer).
std::vector<int64_t> integerTicks(const PlotAxis& axis, int32_t maxCount);

// The parabola through (-1, below), (0, at) and (+1, above), at `offset` from the middle point:
// the curve whose lowest point the subpixel rule takes for the estimate.
double parabolaAt(double below, double at, double above, double offset);

}  // namespace stereoprobe
