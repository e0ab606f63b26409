/*
 * Builds a PLY point cloud in memory, then hands the finished bytes to the atomic file writer. The
 * header is text in both forms; after it each point goes out, in the order given, as a printed
 * line or as packed floats and colour bytes.
 */
#include "io/ply_file.h"

#include <bit>
#include <cstdio>

namespace stereoprobe::io {

namespace {

void appendText(std::vector<uint8_t>& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void appendFloat(std::vector<uint8_t>& bytes, float value) {
  // Shifting out the low byte first gives little-endian order on any host: 1.0f is 0x3f800000 and
  // goes out as 00 00 80 3f.
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k, bits >>= 8) bytes.push_back(static_cast<uint8_t>(bits & 0xffu));
}

// %.9g: nine significant digits tell every float apart, so a reader gets the float written.
std::string asciiLine(const engine::CloudPoint& p) {
  char line[128];
  // A finite float takes at most 15 characters here (-1.23456789e-38), so a line stays near 60 and
  // fits the buffer.
  std::snprintf(line, sizeof line, "%.9g %.9g %.9g %u %u %u\n", double(p.x), double(p.y),
                double(p.z), unsigned(p.red), unsigned(p.green), unsigned(p.blue));
  return line;
}

}  // namespace

std::vector<uint8_t> encodePly(std::span<const engine::CloudPoint> points, PlyForm form) {
  const bool binary = form == PlyForm::BinaryLittleEndian;
  std::vector<uint8_t> bytes;
  appendText(bytes, std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                        " 1.0\nelement vertex " + std::to_string(points.size()) +
                        "\nproperty float x\nproperty float y\nproperty float z\n"
                        "property uchar red\nproperty uchar green\nproperty uchar blue\n"
                        "end_header\n");
  // The header is already in `bytes`, and reserve counts total capacity, so its size is added.
  if (binary) bytes.reserve(bytes.size() + points.size() * 15);
  for (const engine::CloudPoint& p : points) {
    if (!binary) {
      appendText(bytes, asciiLine(p));
      continue;
    }
    appendFloat(bytes, p.x);
    appendFloat(bytes, p.y);
    appendFloat(bytes, p.z);
    bytes.insert(bytes.end(), {p.red, p.green, p.blue});
  }
  return bytes;
}

WriteVerdict writePly(const std::string& path, std::span<const engine::CloudPoint> points,
                      PlyForm form) {
  return writeFileAtomically(path, encodePly(points, form));
}

}  // namespace stereoprobe::io
