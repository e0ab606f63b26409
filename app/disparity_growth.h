#pragma once

#include "core/page_layout.h"

// Shares of the window's growth on the page "Диспаратность": the left column (curve, slice)
// takes half of the width, the map the other half; the curve takes half of the height, the
// slice the rest, the map all of it.
namespace stereoprobe::app::growth {

inline constexpr Growth kFixed{Share::None, Share::None, Share::None, Share::None};
inline constexpr Growth kCurve{Share::None, Share::Half, Share::None, Share::Half};
inline constexpr Growth kUnderCurve{Share::None, Share::None, Share::Half, Share::None};
inline constexpr Growth kSlice{Share::None, Share::Half, Share::Half, Share::Rest};
inline constexpr Growth kBottomLeft{Share::None, Share::None, Share::All, Share::None};
inline constexpr Growth kMapTools{Share::Half, Share::None, Share::None, Share::None};
inline constexpr Growth kMap{Share::Half, Share::Rest, Share::None, Share::All};
inline constexpr Growth kMapLegend{Share::All, Share::None, Share::None, Share::All};
inline constexpr Growth kUnderMap{Share::Half, Share::Rest, Share::All, Share::None};
inline constexpr Growth kUnderMapLeft{Share::Half, Share::None, Share::All, Share::None};
inline constexpr Growth kUnderMapRight{Share::All, Share::None, Share::All, Share::None};

}  // namespace stereoprobe::app::growth
