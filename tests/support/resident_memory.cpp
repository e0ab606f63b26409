#include "tests/support/resident_memory.h"

#include <unistd.h>

#include <cstdio>

namespace stereoprobe::testing {

int64_t residentBytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  long total = 0;
  long resident = 0;
  const int read = statm == nullptr ? 0 : std::fscanf(statm, "%ld %ld", &total, &resident);
  if (statm != nullptr) std::fclose(statm);
  return read == 2 ? int64_t{resident} * sysconf(_SC_PAGESIZE) : -1;
}

}  // namespace stereoprobe::testing
