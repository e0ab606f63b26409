#pragma once

namespace stereoprobe::rectify {

// OpenCV's Mats of 2 MiB and more are put on transparent huge pages. SIFT builds some 80 MB of
// fresh pyramid buffers for a 1282 x 1110 frame; on the project's machine (a virtual one) a page
// fault costs over 10 microseconds, and the first SIFT of a process spent 0.17 s in them, more
// than the calibrated way's whole time once warm. On huge pages those buffers take one fault per
// 2 MiB. Installed once, as OpenCV's default allocator for the process: OpenCV is used by this
// layer alone, and Mats allocated before keep the allocator that made them.
void useHugePagesForLargeMats();

}  // namespace stereoprobe::rectify
