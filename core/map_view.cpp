#include "core/map_view.h"

#include <algorithm>
#include <cmath>

#include "core/view_geometry.h"

namespace stereoprobe {

float fitScale(int32_t mapWidth, int32_t mapHeight, int32_t boxWidth, int32_t boxHeight) {
  if (mapWidth <= 0 || mapHeight <= 0 || boxWidth <= 0 || boxHeight <= 0) return 1.0f;
  const double ratio = std::min(static_cast<double>(boxWidth) / mapWidth, static_cast<double>(boxHeight) / mapHeight);
  const auto fits = [&](float scale) {
    const PixelSize size = scaledImageSize(mapWidth, mapHeight, scale);
    return size.width <= boxWidth && size.height <= boxHeight;
  };
  // Rounding the ratio to single precision may land an ulp past the box, or an ulp short of
  // filling it (the sizes truncate): step down until it fits, then up while it still does.
  float scale = static_cast<float>(ratio);
  while (!fits(scale)) scale = std::nextafter(scale, 0.0f);
  constexpr int kUlpsUp = 4;
  for (int step = 0; step < kUlpsUp; ++step) {
    const float larger = std::nextafter(scale, 2.0f * scale);
    if (!fits(larger)) break;
    scale = larger;
  }
  return scale;
}

int32_t anchoredScroll(int32_t scroll, int32_t pointer, float oldScale, float newScale) {
  const double underPointer = (static_cast<double>(scroll) + pointer) / oldScale;  // map pixels
  return static_cast<int32_t>(std::lround(underPointer * newScale - pointer));
}

}  // namespace stereoprobe
