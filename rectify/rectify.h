#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "io/calibration.h"
#include "rectify/colour_frame.h"
#include "rectify/stereo_calibration.h"

// Rectification of a pair a user brings, so that a point of the left frame lies on the same row
// of the right one, as every table and map of the engine assumes. Two ways in: two photos alone
// (the uncalibrated way: the rows are found from the pictures) or a rig's frames with its stereo
// calibration. OpenCV does the estimating; this layer guards its known failures (mirrored or
// sheared output, an epipole inside a frame, too few matches) and measures the result.
//
// Coordinates in this layer are OpenCV's: x from 0 at the centre of the left column, y from 0 at
// the centre of the TOP row, in pixels of the frames. Both ways may run on any thread, one at a
// time or side by side; the first call sets OpenCV's default allocator for the process (large
// Mats on huge pages, large_mats.h).
namespace stereoprobe::rectify {

// Fewer inlier matches than this say nothing reliable about the rows: the pair is refused.
inline constexpr int32_t kMinInliers = 16;

// A left point and its match in the right frame, both in the rectified frames.
struct MatchedPoints {
  double leftX = 0;
  double leftY = 0;
  double rightX = 0;
  double rightY = 0;
};

// How much a homography bends the frame, read on the lines that join the midpoints of opposite
// sides of the warped frame (Loop and Zhang's criteria).
struct Shape {
  double angleDegrees = 0;  // between the two lines: 90 keeps right angles
  double aspectRatio = 0;   // their lengths' ratio over the original frame's: 1 keeps it
};

// Measured on the inlier matches after rectification (for the calibrated way, on SIFT matches
// found on the result).
struct Report {
  int32_t matches = 0;       // nearest neighbours kept by the ratio test and the cross check
  int32_t inliers = 0;       // of them, within 1 pixel of the epipolar lines of the robust fit
  double dyMedian = 0;       // |yLeft - yRight|, pixels: the median (mean of the middle two)
  double dy90 = 0;           // the 90th percentile (nearest rank)
  double dyMax = 0;          // the largest
  double dyMean = 0;         // the mean (calib.txt's dyavg)
  // xLeft - xRight, pixels: the least and the largest of the inliers whose disparity two
  // neighbours share (a lone match on a repeated texture, a period off, is set aside)
  double disparityMin = 0;
  double disparityMax = 0;
  Shape leftShape;
  Shape rightShape;
};

// Row-major 3 x 3: the original frame's pixel (x, y, 1) goes to (u, v, w), shown at (u/w, v/w)
// in the rectified frame.
using Homography = std::array<double, 9>;

struct Rectified {
  ColourFrame left;            // both of the left frame's size
  ColourFrame right;
  // width and height, ndisp (the largest inlier disparity plus 10 %, from 0), dyavg and dymax
  // (to 0.001 pixel); the left camera (baseline |T| in T's unit) for the calibrated way only.
  io::Calibration calibration;
  Report report;
  Homography leftHomography{};   // the calibrated way: the rectifying rotation without the
  Homography rightHomography{};  // lens distortion, which the remap undoes as well
  std::vector<MatchedPoints> inliers;  // the inlier matches in the rectified frames
};

enum class Status { Refused, Cancelled };

struct Refusal {
  Status status = Status::Refused;
  std::string reason;  // one line a user can act on; empty when cancelled
};

using Outcome = std::variant<Rectified, Refusal>;

// Two photos of one scene from two places a step apart, of one size: SIFT on grey, Lowe's ratio
// test (0.75) and a left-right cross check, the fundamental matrix by MAGSAC++ (1 pixel,
// confidence 0.999), the homographies by Hartley's method (stereoRectifyUncalibrated). They are
// then made well-behaved: no mirroring (left-to-right and top-to-bottom order kept in both
// frames), Loop and Zhang's shear (right angles and the aspect ratio kept), the right frame moved
// along the rows so that the least inlier disparity is 0, and one common scale and shift that
// fits both warped frames in the left frame's size. The range leaves out lone inliers whose
// disparity no neighbour shares (see Report). Without a calibration there is no depth: the
// result has a range, no camera. The same frames give the same result on every run.
// Refused: frames of two sizes, fewer than kMinInliers inliers, an epipole inside a frame (the
// camera moved toward the scene: rows cannot be aligned by homographies), epipolar lines that
// run up and down (one camera above the other), a homography that sends part of a frame to
// infinity, rows still apart afterwards (the 90th percentile of the inliers' |dy| above 2
// pixels). `stop` (may be null) is read between the stages; a stop gives Status::Cancelled.
Outcome rectifyUncalibrated(const ColourFrame& left, const ColourFrame& right, const std::atomic<bool>* stop);

// A rig's frames and its stereo calibration: OpenCV's stereoRectify with CALIB_ZERO_DISPARITY
// (points at infinity at disparity 0) and `alpha` (0: only valid pixels, 1: every source pixel),
// initUndistortRectifyMap and a bilinear remap. The result's camera: f, cx and cy of the left
// projection, doffs = cx1 - cx0, baseline |T|. The range and the figures come from SIFT matches
// found on the result, as the uncalibrated way finds them. Refused: frames of two sizes or of
// another size than the calibration's, alpha outside 0..1, cameras one above the other, a right
// camera on the left (T's x positive), fewer than kMinInliers inliers on the result.
Outcome rectifyCalibrated(const ColourFrame& left, const ColourFrame& right,
                          const StereoCalibration& calibration, double alpha,
                          const std::atomic<bool>* stop);

}  // namespace stereoprobe::rectify
