/*
 * Holds the help texts that defineMatching hands to pybind11, which Python shows through help()
 * and __doc__. They are raw strings with the delimiter doc, so quotes, brackets and line breaks
 * stand as typed. Limits, defaults and layouts are restated here in prose, and nothing ties them
 * to the code: a change to the frame limit, the radius range or the table's side must be made here
 * too.
 */
#pragma once

// The docstrings of disparity(), table(), cost_curve() and Details.
namespace stereoprobe::python {

// At radius 1 the window has 9 pixels, so "sad" reaches at most 9 * 3 * 255 = 6885. For
// uniqueness, take P = 10 and a winner costing 100: a rival costing 105 at least two disparities
// away gets it refused.
inline constexpr const char* kDisparityDoc = R"doc(The disparity map of a rectified pair: the map stereoprobe-disparity writes for the same options.

left, right: (H, W, 3) uint8 B, G, R arrays, as cv2.imread gives them, or (H, W) uint8 grey
(taken as B = G = R), of one size, at most 2048 x 1536; any strides (a slice, a flipped view)
are read where they lie, without a copy.

The cost of the left pixel (X, Y) at disparity d compares the (2 radius + 1)^2 window around it
with the one around (X - d, Y) in the right frame: "sad" sums |dB| + |dG| + |dR|, "census"
counts the bits that differ between census codes over (2 census_radius + 1)^2 neighbourhoods.
aggregation "sgm4" or "sgm8" adds semi-global aggregation along 4 or 8 paths with the penalties
p1 and p2 (None: the defaults that scale with the window). The winner is the d of least cost
(ties: the smallest d) in min_disparity..max_disparity; uniqueness P refuses a winner that a d
farther than 1 from it comes within P % of; lr_check T refuses one the right frame's own winner
disagrees with by more than T pixels; subpixel fits a parabola through the winner and its
neighbours. threads: 0 for every core the process may use.

Returns an (H, W) float32 array, rows from the top, inf where there is no estimate (as in the
PFM files); with return_details=True a Details object holding it and the integer winners, the
winners' costs and the peak ratios.

The work runs without the GIL, and Ctrl+C (KeyboardInterrupt) stops it within a row of work.
Bad options or frames raise ValueError with the reason the command line gives.

Example:
    >>> import cv2, stereoprobe
    >>> left, right = cv2.imread("im0.png"), cv2.imread("im1.png")
    >>> d = stereoprobe.disparity(left, right, max_disparity=159, radius=0, cost="census",
    ...                           aggregation="sgm8")
    >>> d.shape, d.dtype
    ((1110, 1282), dtype('float32'))
)doc";

// A winner costing 40 whose best rival costs 60 has the ratio 1.5; values near 1 mark an ambiguous
// match. With the range 0..2 and the winner at 1, no rival is left, hence NaN.
inline constexpr const char* kDetailsDoc = R"doc(A map with what it was decided from (disparity(..., return_details=True)).

Each is an (H, W) array, rows from the top. The peak ratio is +inf where the winner costs 0 and
its best rival does not, 1 where both cost 0, NaN where no d lies outside d* +- 1.
)doc";

// The line is 3 - n and the column i + 3, so cell (3, 3) is the unmoved window. In the example its
// aims differ by 320 - 317, a disparity of 3. A pixel inside both frames costs at most 765, so one
// outside always costs more.
inline constexpr const char* kTableDoc = R"doc(The 7 x 7 comparison table the window shows, as an (7, 7) int32 array.

Each cell sums, over the (2 radius + 1)^2 window, |dB| + |dG| + |dR| between the window around
left_aim in the left frame and the window around right_aim moved by i = -3..+3 columns and
n = -3..+3 rows in the right frame; a window pixel outside the frames costs 768. Line 0 holds
n = +3 (the right window three rows UP), line 6 n = -3; column 0 holds i = -3 (three columns
left), column 6 i = +3. The frames are loaded as the window's buttons load them, left first, so
their shared size is the right frame's. radius: 0..10.

Aims are the window's coordinates, (X, Y): X counts columns from 1 at the left, Y counts rows
from 1 at the BOTTOM. In an array of H rows, (X, Y) is the element [H - Y, X - 1]: the top-left
pixel of a 640 x 480 frame is (1, 480), the bottom-left (1, 1).

Example:
    >>> t = stereoprobe.table(left, right, (320, 240), (317, 240), 4)
    >>> divmod(int(t.argmin()), 7)    # (line, column) of the smallest cell
    (3, 3)
)doc";

// The example looks up d[C.argmin()] because argmin gives an index, not a disparity: the two agree
// only when min_disparity is 0. With a minimum of -16, index 19 means disparity 3.
inline constexpr const char* kCostCurveDoc = R"doc(The cost curves of one left pixel, as stereoprobe-disparity --cost-curve X Y prints them.

(x, y) is a pixel in the window's coordinates: x counts columns from 1 at the left, y rows from
1 at the BOTTOM; in an array of H rows it is the element [H - y, x - 1]. It may lie outside the
frame. The method options are disparity()'s (uniqueness, lr_check and subpixel play no part).

Returns (d, C, S): the disparities min_disparity..max_disparity, the raw cost C of each, and with
semi-global aggregation the aggregated cost S of each (None with the box). Each is an int32
array. S walks every path from the frame's edge, which on a large frame can take seconds; the
work runs without the GIL, and Ctrl+C raises KeyboardInterrupt once it is done.

Example:
    >>> d, C, S = stereoprobe.cost_curve(left, right, 320, 240, max_disparity=63)
    >>> int(d[C.argmin()])    # the winner at (320, 240)
    3
)doc";

}  // namespace stereoprobe::python
