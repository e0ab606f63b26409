/*
 * Encodes disparity maps as PFM or 16-bit grey pictures, pictures as PNG, and puts bytes on disk
 * under a temporary name that is renamed once complete. writePfm and writePng build all the bytes
 * in memory, then pass them to writeFileAtomically, which stages and commits a batch of one.
 * Trouble with a file comes back as a WriteVerdict, while a wrong map size or a failed PNG
 * encoding throws before any file is opened.
 */
#include "io/map_files.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace stereoprobe::io {

namespace {

constexpr double kKittiScale = 256.0;  // stored value per pixel of disparity
constexpr uint16_t kKittiNone = 0;
constexpr uint16_t kKittiMax = 65535;

// The signs are tested before the casts, since a negative size would turn into a huge size_t. An
// empty map passes when either side is 0.
void requireMapSize(std::span<const float> map, int32_t width, int32_t height) {
  if (width < 0 || height < 0 || map.size() != size_t(width) * size_t(height)) {
    throw std::invalid_argument("a map of width x height values was expected");
  }
}

// Process id and counter keep writers of the same path apart, across processes and threads: the
// first call for d.pfm in process 812 gives d.pfm.tmp-812-0.
std::string temporaryNameFor(const std::string& path) {
  static std::atomic<uint32_t> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

std::string failure(const std::string& path, int error) {
  return "cannot write " + path + ": " + std::strerror(error);
}

// Writes and flushes the whole file; "" or why not.
std::string writeWhole(const std::string& path, const std::string& name,
                       std::span<const uint8_t> bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) return failure(path, errno);
  const bool wrote = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // The first error is kept, because each later call may overwrite errno; fclose still runs after
  // a failure so the handle is released.
  int error = wrote ? 0 : errno;
  if (std::fflush(file) != 0 && error == 0) error = errno;
  // fsync sees just what has left stdio's own buffer, so it must follow fflush.
  if (error == 0 && ::fsync(::fileno(file)) != 0) error = errno;
  if (std::fclose(file) != 0 && error == 0) error = errno;
  return error == 0 && wrote ? "" : failure(path, error == 0 ? EIO : error);
}

}  // namespace

FileBatch::~FileBatch() {
  for (const Staged& file : m_staged) std::remove(file.temporary.c_str());
}

// A failed stage leaves earlier files staged, and commit would still rename them, so check each
// verdict before committing.
WriteVerdict FileBatch::stage(const std::string& path, std::span<const uint8_t> bytes) {
  const std::string temporary = temporaryNameFor(path);
  const std::string reason = writeWhole(path, temporary, bytes);
  if (!reason.empty()) {
    std::remove(temporary.c_str());
    return {reason};
  }
  m_staged.push_back({path, temporary});
  return {};
}

WriteVerdict FileBatch::commit() {
  // A rename can fail only where the path itself is in the way (staging proved the folder
  // writable): a folder of that name. Checked for every file before the first rename, so no
  // file appears when a later one cannot.
  std::string reason;
  for (const Staged& file : m_staged) {
    struct stat status {};
    if (::stat(file.path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      reason = failure(file.path, EISDIR);
      break;
    }
  }
  for (const Staged& file : m_staged) {
    // Once a reason is set, the remaining passes just remove temporaries: if the second of three
    // renames fails, the first file stays and the third is dropped.
    if (!reason.empty()) {
      std::remove(file.temporary.c_str());
    } else if (std::rename(file.temporary.c_str(), file.path.c_str()) != 0) {
      reason = failure(file.path, errno);
      std::remove(file.temporary.c_str());
    }
  }
  // Leaves the destructor nothing to remove.
  m_staged.clear();
  return {reason};
}

WriteVerdict writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) {
  FileBatch batch;
  const WriteVerdict staged = batch.stage(path, bytes);
  return staged.written() ? batch.commit() : staged;
}

std::vector<uint8_t> encodePfm(std::span<const float> map, int32_t width, int32_t height) {
  requireMapSize(map, width, height);
  const std::string header = "Pf\n" + std::to_string(width) + " " + std::to_string(height) + "\n-1.0\n";
  std::vector<uint8_t> bytes(header.begin(), header.end());
  bytes.reserve(header.size() + map.size() * sizeof(float));
  for (const float value : map) {
    const float stored = std::isfinite(value) ? value : std::numeric_limits<float>::infinity();
    uint32_t bits = std::bit_cast<uint32_t>(stored);
    // Shifting emits the low byte first on any host, matching the negative scale: 1.0 is
    // 0x3F800000, written 00 00 80 3F.
    for (int k = 0; k < 4; ++k, bits >>= 8) bytes.push_back(static_cast<uint8_t>(bits & 0xffu));
  }
  return bytes;
}

QImage kittiImage(std::span<const float> map, int32_t width, int32_t height) {
  requireMapSize(map, width, height);
  QImage picture(width, height, QImage::Format_Grayscale16);
  for (int32_t y = 0; y < height; ++y) {
    // Maps keep the bottom row first; a picture's row 0 is its top.
    auto* line = reinterpret_cast<quint16*>(picture.scanLine(height - 1 - y));
    for (int32_t x = 0; x < width; ++x) {
      const float d = map[size_t(y) * size_t(width) + size_t(x)];
      if (!std::isfinite(d)) {
        line[x] = kKittiNone;
        continue;
      }
      const double scaled = std::round(double(d) * kKittiScale);
      // Clamped before the cast, as converting an out-of-range double is undefined: 12.3 gives
      // 3149, 0.001 gives 1 and 300 gives 65535.
      line[x] = static_cast<quint16>(std::clamp(scaled, 1.0, double(kKittiMax)));
    }
  }
  return picture;
}

std::vector<uint8_t> encodePng(const QImage& picture, PngEffort effort) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  // Qt's scale of 0..100 becomes zlib's level as scale * 9 / 91: 11 is level 1.
  constexpr int kFastestLevel = 11;
  if (effort == PngEffort::Fast) writer.setCompression(kFastestLevel);
  if (!writer.write(picture)) {
    throw std::runtime_error("PNG encoding failed: " + writer.errorString().toStdString());
  }
  return {data.begin(), data.end()};
}

WriteVerdict writePfm(const std::string& path, std::span<const float> map, int32_t width,
                      int32_t height) {
  return writeFileAtomically(path, encodePfm(map, width, height));
}

WriteVerdict writePng(const std::string& path, const QImage& picture) {
  return writeFileAtomically(path, encodePng(picture));
}

}  // namespace stereoprobe::io
