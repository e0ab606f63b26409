/*
 * The help texts of the scene functions and classes are kept here as constants, apart from
 * defineScenes, which attaches them. They are raw strings, so line breaks and quotes reach help()
 * as typed, and inline, so several sources can include the header without clashing definitions.
 * Units, array layouts and exceptions are stated here as promises to callers, so a change of
 * behaviour in the bindings needs a matching change of text.
 */
#pragma once

// The docstrings of the readers, the writer and the geometry of scenes.
namespace stereoprobe::python {

// ndisp is a count, not the largest disparity: 64 stands for 0..63. For doffs, a right principal
// point at column 650 and a left one at 641 give 9.
inline constexpr const char* kCalibrationDoc = R"doc(The left camera of a rectified pair and the range of its scene.

Read from a scene's calib.txt by read_scene(), or made for depth() and point_cloud():
    >>> cal = stereoprobe.Calibration(f=1282.0, cx=641.0, cy=555.0, baseline=100.0)

f: focal length in pixels; cx, cy: the principal point in pixels (column from 0 at the left, row
from 0 at the top); baseline: in unit ("mm" for Middlebury, "m" for KITTI), the unit of depths
and points; doffs: pixels, the right principal point's column minus the left's; ndisp: the
scene's disparities are 0..ndisp - 1 (None when not known).
)doc";

// Callers should test truth and mask with "is None", as NumPy refuses to treat an array of several
// elements as true or false.
inline constexpr const char* kSceneDoc = R"doc(A Middlebury scene folder, read whole by read_scene().

left, right: (H, W, 3) uint8 B, G, R; calibration: a Calibration; truth: (H, W) float32, NaN
where unknown, or None; mask: (H, W) uint8 (255 non-occluded, 128 occluded, 0 unknown), or None.
Every array runs rows from the top.
)doc";

inline constexpr const char* kReadFrameDoc = R"doc(A frame file as an (H, W, 3) uint8 B, G, R array, rows from the top.

Reads what the window and the command line read, with the same samples: BMP, PNG (8 or 16
bits: a 16-bit value v becomes round(v / 257)), JPEG, PPM/PGM/PBM, TIFF, WebP, GIF (its first
frame), at most 2048 x 1536; grey gives three equal samples, alpha is dropped. A sample past the
end of a cut-off BMP, which the command line keeps as -1, reads as 0.

Raises OSError (FileNotFoundError, PermissionError, ...) with the command line's reason.

Example:
    >>> left = stereoprobe.read_frame("scene/im0.png")
    >>> left.shape, left.dtype
    ((1110, 1282, 3), dtype('uint8'))
)doc";

// With the 16-bit default of 256, a stored 5120 is a disparity of 20 pixels.
inline constexpr const char* kReadTruthDoc = R"doc(Ground truth as an (H, W) float32 array of disparities, rows from the top, NaN unknown.

PFM (grey or colour: its first channel; a value that is not finite is unknown) or PNG (8 or 16
bits, grey or colour: the first channel; 0 is unknown). scale: the stored value over the
disparity; None for 1 (PFM, 8-bit PNG) or 256 (16-bit PNG, the KITTI form). Raises OSError for
a file it cannot read and ValueError for a scale that is not positive, with the command line's
reasons.

Example:
    >>> truth = stereoprobe.read_truth("scene/disp0GT.pfm")
)doc";

inline constexpr const char* kReadSceneDoc = R"doc(A Middlebury scene folder as a Scene, read as stereoprobe-disparity --scene reads it.

The folder holds im0.png, im1.png and calib.txt, and may hold disp0GT.pfm (or disp0.pfm) and
mask0nocc.png; each must fit the frames' size. Raises OSError with the command line's reason.

Example:
    >>> scene = stereoprobe.read_scene("MiddEval3/trainingQ/Adirondack")
    >>> d = stereoprobe.disparity(scene.left, scene.right,
    ...                           max_disparity=scene.calibration.ndisp - 1)
)doc";

// Worked with f = 1282, baseline = 100 mm and doffs = 0: a disparity of 50 gives 128200 / 50 =
// 2564 mm.
inline constexpr const char* kDepthDoc = R"doc(Depth Z = baseline f / (d + doffs) of every pixel of a map, in the calibration's unit.

disparity: (H, W) float32, rows from the top. Returns an (H, W) float32 array, inf where there
is no depth (no estimate, or d + doffs <= 0), as stereoprobe-disparity --depth-out writes it.

Example:
    >>> z = stereoprobe.depth(d, scene.calibration)
)doc";

// Pixels without a depth are left out, so N may be less than H * W and a row number does not lead
// back to a pixel.
inline constexpr const char* kPointCloudDoc = R"doc(The points of the left camera, one per pixel with a depth, and their colours from the left frame.

Returns (points, colours): points an (N, 3) float32 array of x (right), y (down), z (forward)
in the calibration's unit; colours an (N, 3) uint8 array of RED, GREEN, BLUE (as PLY files and
Open3D take them, not the frames' B, G, R). Rows from the top row down, left to right within a
row; the points stereoprobe-disparity --ply writes.

Example:
    >>> points, colours = stereoprobe.point_cloud(d, scene.left, scene.calibration)
    >>> stereoprobe.write_ply("cloud.ply", points, colours)
)doc";

// float32 keeps about seven significant digits, so float64 points can lose their last ones.
inline constexpr const char* kWritePlyDoc = R"doc(Writes points and their colours as a PLY file (binary little-endian; ascii=True for text).

points: (N, 3) numbers, stored as float32; colours: (N, 3) uint8 red, green, blue. The file is
written under a temporary name and renamed into place, so a reader never sees half of it.
Raises OSError with the reason when it cannot be written.
)doc";

}  // namespace stereoprobe::python
