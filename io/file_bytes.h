#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_reader.h"

namespace stereoprobe::io {

// No frame within the limits needs more: 2048 x 1536 pixels of four 16-bit channels stored
// without compression take 24 MiB. The cap also ends the read of a device that never ends.
inline constexpr int64_t kMaxFileBytes = int64_t{256} << 20;

// A whole file, read without blocking: a named pipe with no writer reads as empty instead of
// waiting for one. `failure` is an accepted verdict when the bytes were read; otherwise it is
// Unreadable (NotFound, NoPermission, IsDirectory, ReadError) or Unsupported (FileTooLarge)
// with a reason that names the file.
struct FileBytes {
  std::vector<uint8_t> bytes;  // the whole file; empty on failure
  FrameVerdict failure;        // accepted() when the file was read
};
FileBytes readFileBytes(const std::string& path);

}  // namespace stereoprobe::io
