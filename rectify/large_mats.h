#pragma once

namespace stereoprobe::rectify {

// OpenCV's Mats of 2 MiB and more are put on transparent huge pages. SIFT builds some 80 MB of
// fresh pyramid buffers for a 1282 x 1110 frame; on the project's machine (a virtual one) a page
// fault costs over 10 microseconds, and the first SIFT of a process spent 0.17 s in them, more
// than the calibrated way's whole time once warm. On huge pages those buffers take one fault per
// 2 MiB, while huge pages come fast (core/page_memory.h). Installed once, as OpenCV's default
// allocator for the process: OpenCV is used by this layer alone, and Mats allocated before keep
// the allocator that made them.
void useHugePagesForLargeMats();

// While one of these lives (the allocator above installed), the memory of a large Mat released is
// kept for the next Mat of its size instead of going back to the system, up to 512 MiB; when
// the last one ends, the kept memory goes back. For the span of one rectification: its SIFT asks
// for the same buffers over and over, and in a fresh process every new page costs (see
// core/page_memory.h). Mats still in use when it ends keep their memory as before.
class KeptMatMemory {
 public:
  KeptMatMemory();
  ~KeptMatMemory();
  KeptMatMemory(const KeptMatMemory&) = delete;
  KeptMatMemory& operator=(const KeptMatMemory&) = delete;
};

}  // namespace stereoprobe::rectify
