#pragma once

#include <string>

#include "rectify/rectify.h"

namespace stereoprobe::tools::rectify {

// One JSON object on one line: "way" ("uncalibrated" or "calibrated"), width, height, ndisp,
// every figure of the report by its key, ms (the rectification's own time) and, with a
// camera, focal, cx, cy, doffs and baseline.
std::string jsonReport(const stereoprobe::rectify::Rectified& rectified, double milliseconds);

// The same for a person: what was done, the figures with their units, and the folder written.
std::string summaryText(const stereoprobe::rectify::Rectified& rectified, double milliseconds,
                        const std::string& folder);

}  // namespace stereoprobe::tools::rectify
