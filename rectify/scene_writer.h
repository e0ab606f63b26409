#pragma once

#include <string>

#include "io/map_files.h"
#include "rectify/rectify.h"

namespace stereoprobe::rectify {

// The rectified pair as a scene folder the datasets' way, which stereoprobe-disparity --scene and
// the window open as they open any: im0.png and im1.png (8-bit RGB) and calib.txt (width,
// height, ndisp, dyavg, dymax; cam0, cam1, doffs and baseline when there is a camera). The
// folder is made when it is missing; the three files are written under temporary names and
// appear together or not at all, over any of the same names already there.
io::WriteVerdict writeRectifiedScene(const std::string& folder, const Rectified& rectified);

}  // namespace stereoprobe::rectify
