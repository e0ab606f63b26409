/*
 * Places a control on a grown page by adding to each edge and size its own share of the growth,
 * with negative growth counted as none.
 */
#include "core/page_layout.h"

#include <algorithm>

namespace stereoprobe {

namespace {

int32_t shareOf(Share share, int32_t growth) {
  switch (share) {
    case Share::None: return 0;
    case Share::Half: return growth / 2;
    // Growth 7 gives 3 to Half and 4 here, so no pixel is lost.
    case Share::Rest: return growth - growth / 2;
    case Share::All: return growth;
  }
  return 0;
}

}  // namespace

ControlPlace grownPlace(ControlPlace design, Growth growth, int32_t dw, int32_t dh) {
  dw = std::max(dw, 0);
  dh = std::max(dh, 0);
  return {design.left + shareOf(growth.moveX, dw), design.top + shareOf(growth.moveY, dh),
          design.width + shareOf(growth.growX, dw), design.height + shareOf(growth.growY, dh)};
}

}  // namespace stereoprobe
