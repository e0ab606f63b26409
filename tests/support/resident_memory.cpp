/*
 * Reads the process's memory figures from Linux's /proc text files, and tells from compiler macros
 * whether AddressSanitizer is built in.
 */
#include "tests/support/resident_memory.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace stereoprobe::testing {

int64_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  long total = 0;
  long resident = 0;
  // statm counts in pages; the first number is read just to reach the second.
  const int read = statm == nullptr ? 0 : std::fscanf(statm, "%ld %ld", &total, &resident);
  if (statm != nullptr) std::fclose(statm);
  return read == 2 ? int64_t{resident} * sysconf(_SC_PAGESIZE) : -1;
}

int64_t peakResidentBytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return -1;
  char line[256];
  int64_t kib = -1;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    // strtoll skips the blanks after the label and stops at the unit, which is KiB.
    if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtoll(line + 6, nullptr, 10);
  }
  std::fclose(status);
  return kib < 0 ? -1 : kib * 1024;
}

bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

}  // namespace stereoprobe::testing
