/*
 * Checks that a coloured point cloud becomes exactly the PLY bytes expected, in binary and in
 * text, and that it reaches the disk whole or not at all. Small clouds are compared with bytes
 * spelled out by hand after header(), the part both forms share but for the format's name. A
 * larger cloud is encoded, written to a temporary folder, fetched by fileBytes() and parsed by
 * readPly(), which decodes on its own and so does not repeat a mistake of the encoder.
 */
#include "io/ply_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace stereoprobe::io {
namespace {

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

std::string header(const char* format, size_t count) {
  return std::string("ply\nformat ") + format + " 1.0\nelement vertex " + std::to_string(count) +
         "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\n"
         "property uchar green\nproperty uchar blue\nend_header\n";
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A plain reader of the two forms as written, for reading back: the header up to end_header,
// then the vertices.
std::vector<engine::CloudPoint> readPly(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  // The 11 is the length of "end_header" and its newline, so body is the offset of the first
  // vertex. The bytes must hold a complete header and all the vertices it announces.
  const size_t body = text.find("end_header\n") + 11;
  // stoul stops at the newline after the digits, so the rest of the header does no harm.
  const size_t count = std::stoul(text.substr(text.find("element vertex ") + 15));
  std::vector<engine::CloudPoint> points(count);
  if (text.find("format ascii 1.0\n") != std::string::npos) {
    std::istringstream lines(text.substr(body));
    for (engine::CloudPoint& p : points) {
      std::string x, y, z;
      // Read as unsigned, since a uint8_t would take one character from the stream: "10" would
      // give '1'.
      unsigned red = 0, green = 0, blue = 0;
      lines >> x >> y >> z >> red >> green >> blue;
      p = {std::strtof(x.c_str(), nullptr), std::strtof(y.c_str(), nullptr),
           std::strtof(z.c_str(), nullptr), uint8_t(red), uint8_t(green), uint8_t(blue)};
    }
    return points;
  }
  for (size_t k = 0; k < count; ++k) {
    // A vertex takes 15 bytes with no padding: three floats of 4, then three colour bytes at 12,
    // 13 and 14.
    const uint8_t* at = bytes.data() + body + 15 * k;
    float xyz[3];
    for (int c = 0; c < 3; ++c) {
      uint32_t bits = 0;
      // Starts from the highest byte, so the result does not depend on the machine's byte order:
      // 00 00 80 3f becomes 0x3f800000, which is 1.
      for (int b = 3; b >= 0; --b) bits = bits << 8 | at[4 * c + b];
      xyz[c] = std::bit_cast<float>(bits);
    }
    points[k] = {xyz[0], xyz[1], xyz[2], at[12], at[13], at[14]};
  }
  return points;
}

TEST(PlyFile, BinaryIsTheHeaderThenLittleEndianFloatsAndColourBytes) {
  const std::vector<engine::CloudPoint> points = {{1, -0.5f, 2, 10, 20, 30}, {0, 3, 0.25f, 255, 0, 1}};

  const std::vector<uint8_t> bytes = encodePly(points, PlyForm::BinaryLittleEndian);

  std::vector<uint8_t> expected = bytesOf(header("binary_little_endian", 2));
  expected.insert(expected.end(), {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0xbf, 0x00, 0x00, 0x00, 0x40,
                                   10, 20, 30,  //
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00, 0x80, 0x3e,
                                   255, 0, 1});
  EXPECT_EQ(expected, bytes);
}

TEST(PlyFile, AsciiHasOneLinePerPointWithFloatsThatReadBackExactly) {
  const std::vector<engine::CloudPoint> points = {{1, -0.5f, 2, 10, 20, 30}, {0.1f, 1e-7f, 12345.678f, 255, 0, 1}};

  const std::vector<uint8_t> bytes = encodePly(points, PlyForm::Ascii);

  // Nine significant digits are enough to tell any two floats apart, which is why 0.1f appears as
  // 0.100000001 and 12345.678f as 12345.6777.
  EXPECT_EQ(header("ascii", 2) + "1 -0.5 2 10 20 30\n0.100000001 1.00000001e-07 12345.6777 255 0 1\n",
            std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(points, readPly(bytes));
}

TEST(PlyFile, WritesEitherFormWholeReadBackAsWrittenAndLeavesNothingOnFailure) {
  testing::TempDir dir;
  std::vector<engine::CloudPoint> points;
  for (int32_t k = 0; k < 1000; ++k) {
    // The colours wrap modulo 256, so they cover the whole byte range: k = 300 gives 44, 52 and
    // 211. Dividing by k + 1 keeps the first point finite.
    points.push_back({k * 0.37f, -k / 3.0f, 1e4f / float(k + 1), uint8_t(k), uint8_t(k * 7), uint8_t(255 - k)});
  }
  for (const PlyForm form : {PlyForm::BinaryLittleEndian, PlyForm::Ascii}) {
    SCOPED_TRACE(form == PlyForm::Ascii ? "ascii" : "binary");
    const std::string path = dir.path("cloud.ply");

    const WriteVerdict written = writePly(path, points, form);
    const WriteVerdict refused = writePly(dir.path("missing/cloud.ply"), points, form);

    ASSERT_TRUE(written.written()) << written.reason;
    EXPECT_EQ(encodePly(points, form), fileBytes(path));
    EXPECT_EQ(points, readPly(fileBytes(path)));
    EXPECT_EQ("cannot write " + dir.path("missing/cloud.ply") + ": No such file or directory",
              refused.reason);
    // Counts the folder's entries: cloud.ply alone, so neither a leftover of the writing nor the
    // folder "missing" was created. The second form replaces the first under the same name, so the
    // count stays 1.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir.path("")),
                               std::filesystem::directory_iterator()));
  }
}

TEST(PlyFile, AnEmptyCloudIsAHeaderOfNoVertices) {
  EXPECT_EQ(bytesOf(header("binary_little_endian", 0)), encodePly({}, PlyForm::BinaryLittleEndian));
  EXPECT_EQ(bytesOf(header("ascii", 0)), encodePly({}, PlyForm::Ascii));
}

}  // namespace
}  // namespace stereoprobe::io
