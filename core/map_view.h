#pragma once

#include <cstdint>

// The map's view on the second page: a picture of the map at a scale, in a scrolling box.
namespace stereoprobe {

// The largest scale at which the map, drawn as scaledImageSize draws it, fits a box of
// boxWidth x boxHeight pixels wholly (so no scroll bar shows). 1 for an empty map or box.
float fitScale(int32_t mapWidth, int32_t mapHeight, int32_t boxWidth, int32_t boxHeight);

// The scroll position that keeps the map point under `pointer` (pixels from the box's edge)
// where it is when the scale changes from oldScale to newScale; the box clamps it later.
int32_t anchoredScroll(int32_t scroll, int32_t pointer, float oldScale, float newScale);

}  // namespace stereoprobe
