#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/depth.h"
#include "io/map_files.h"

// Point clouds out to PLY files, the form CloudCompare, MeshLab and Open3D read.
namespace stereoprobe::io {

enum class PlyForm { BinaryLittleEndian, Ascii };

// The header, every line ended by LF:
//   ply / format binary_little_endian 1.0 (or ascii 1.0) / element vertex N /
//   property float x / property float y / property float z /
//   property uchar red / property uchar green / property uchar blue / end_header
// then the points in order: binary, 12 bytes of little-endian IEEE floats and 3 colour bytes
// each; ASCII, one line "x y z red green blue" each, floats with 9 significant digits (they read
// back as the very floats written).
std::vector<uint8_t> encodePly(std::span<const engine::CloudPoint> points, PlyForm form);

// Atomic, as the map files: under a temporary name, then renamed into place.
WriteVerdict writePly(const std::string& path, std::span<const engine::CloudPoint> points,
                      PlyForm form);

}  // namespace stereoprobe::io
