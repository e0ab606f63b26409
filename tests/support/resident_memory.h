#pragma once

#include <cstdint>

namespace stereoprobe::testing {

// This process's resident memory in bytes (from /proc/self/statm), or -1 where it cannot be read.
int64_t residentBytes();

}  // namespace stereoprobe::testing
