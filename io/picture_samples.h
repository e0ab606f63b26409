#pragma once

#include <QImage>

#include <cstdint>

#include "core/frame_buffer.h"
#include "core/frame_planes.h"
#include "core/stereo_pair.h"

namespace stereoprobe::io {

// The samples of a decoded picture at [x][y][c], y counted from the bottom row: blue, green and
// red, 0..255, as the picture stores them.
//  - Grey gives B = G = R; a palette gives its colours (an index past the table gives black).
//  - Alpha is ignored: the stored colour, never composited over anything; data a decoder hands
//    over premultiplied is taken as stored, never un-premultiplied (that could not be exact).
//  - A 16-bit channel v gives (v + 128) / 257 in integers, which is round(v / 257) exactly (no
//    tie is possible: 257 is odd). Qt's own 16-to-8 conversion differs for 128 values of v.
// Forms Qt decodes into rarely (5- and 6-bit channels, floating point) go through Qt's
// conversion to 8-bit ARGB first.
// Writes x < picture.width(), y < picture.height() of `samples` and nothing else; the picture
// must fit in the arrays.
void storePictureSamples(const QImage& picture, FrameSamples& samples);
void storePictureSamples(const QImage& picture, SampleColumns samples);
// The same samples into the engine's planes, resized to the picture (within 2048 x 1536).
void storePictureSamples(const QImage& picture, FramePlanes& planes);

// The same rule for one pixel, read the slow and obvious way: a reference for tests and the
// fuzzer, which compare the fast transposition above against it.
std::array<int32_t, kChannels> pictureSample(const QImage& picture, int32_t x, int32_t y);

}  // namespace stereoprobe::io
