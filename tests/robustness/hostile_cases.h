#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/frame_reader.h"
#include "tests/support/temp_dir.h"
#include "tools/samples/bmp_writer.h"

namespace stereoprobe {

// Names the status in test failures instead of its bytes.
inline void PrintTo(LoadStatus status, std::ostream* out) {
  static const char* const kNames[] = {"Accepted", "TooLarge", "Unsupported", "Unreadable"};
  *out << kNames[static_cast<int>(status)];
}

}  // namespace stereoprobe

namespace stereoprobe::testing {

// One file a user might point the loader at, and exactly what the reader must make of it.
struct HostileCase {
  std::string name;  // what the file is, for the trace of a failing case
  std::string path;
  LoadStatus status;
  int32_t width;   // the verdict's width: the header's field, 0 when it was never read
  int32_t height;  // the verdict's height
  std::string reason;
  std::optional<samples::Image> picture;  // the frame's pixels, for accepted files only
};

// Writes every hostile file into folder and gives the table. The files stay small but for one
// frame of exactly 2048 x 1536 (9 MiB).
std::vector<HostileCase> writeHostileFiles(const TempDir& folder);

}  // namespace stereoprobe::testing
