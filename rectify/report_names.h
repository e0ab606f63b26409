#pragma once

#include <span>

#include "rectify/rectify.h"

// Every figure of a rectification's report, named once: the JSON key, the printed summary's
// label and the window's caption (its source text, Russian as the window speaks; the window
// translates it in the context kCaptionContext) sit side by side, and the tool, the window and
// the tests read them from here.
namespace stereoprobe::rectify::names {

inline constexpr const char* kCaptionContext = "stereoprobe::rectify::names";

enum class FigureUnit { Count, Pixels, Degrees, Ratio };

struct Figure {
  const char* key;      // the JSON key: "dy_median"
  const char* label;    // the printed summary's: "median |dy|"
  const char* caption;  // the window's
  double (*value)(const Report& report);
  FigureUnit unit;
};

// In the order every listing gives them: the matches, the rows, the disparities, the shapes.
std::span<const Figure> figures();

}  // namespace stereoprobe::rectify::names
