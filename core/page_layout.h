#pragma once

#include <cstdint>

namespace stereoprobe {

// How a control follows the growth of its page, on one axis: by none of it, by half of it
// (truncated), by the rest of it (the other half, so two neighbours that split the growth keep
// their gap exactly), or by all of it.
enum class Share : int32_t { None, Half, Rest, All };

struct Growth {
  Share moveX, growX;  // left edge, width
  Share moveY, growY;  // top edge, height
};

struct ControlPlace {
  int32_t left, top, width, height;  // pixels in the parent's client area
  friend bool operator==(const ControlPlace&, const ControlPlace&) = default;
};

// The place of a control laid out at `design` on a page that has since grown by dw x dh pixels
// (never shrunk: the window's smallest size is the one the page was laid out for).
ControlPlace grownPlace(ControlPlace design, Growth growth, int32_t dw, int32_t dh);

}  // namespace stereoprobe
