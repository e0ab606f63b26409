#pragma once

#include <cstdint>

namespace stereoprobe::testing {

// This process's resident memory in bytes (from /proc/self/statm), or -1 where it cannot be read.
int64_t residentBytes();
// The highest resident memory this process has had (VmHWM), in bytes, or -1 where unknown.
int64_t peakResidentBytes();
// True in the sanitizer build, whose shadow memory and quarantine make memory figures
// meaningless.
bool underAddressSanitizer();

}  // namespace stereoprobe::testing
