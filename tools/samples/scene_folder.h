#pragma once

#include <string>

#include "tools/samples/scene.h"

namespace stereoprobe::samples {

// The generated scene's camera, in Middlebury's terms: focal length = the width in pixels
// (a field of view of 53 degrees across), principal point at the frame's centre, cameras 100 mm
// apart, doffs 0. A disparity d then lies at 100 x width / d mm.
inline constexpr double kSceneBaselineMm = 100;

// The calib.txt of a generated scene: cam0 and cam1, doffs, baseline, width, height,
// ndisp = maxDisparity + 1 (so that 0..ndisp - 1 covers every disparity), isint 0, vmin and
// vmax (the known disparities' floor and ceiling), dyavg and dymax (|verticalShift|; with a turn
// of the right frame, the mean and the largest |dy| of the known pixels, to 0.001 pixel).
std::string sceneCalibrationText(const StereoScene& scene, const SceneLayout& layout);

// Writes the scene as a Middlebury scene folder, creating the folder when it is missing:
// im0.png and im1.png (8-bit RGB), calib.txt, disp0GT.pfm (the disparity of every left pixel,
// little-endian, bottom row first) and mask0nocc.png (255 where the right camera sees the
// point, 128 where it is hidden or matches outside the right frame). The five files appear
// together or not at all. Throws std::runtime_error when they cannot be written.
void writeSceneFolder(const std::string& folder, const SceneLayout& layout);

}  // namespace stereoprobe::samples
