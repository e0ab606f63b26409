/*
 * Asks the scheduler first and the standard library second for a core count.
 */
#include "core/usable_cores.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace stereoprobe {

int32_t usableCores() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
#endif
  // Also reached on Linux when the mask query fails; hardware_concurrency() may return 0, hence
  // the floor.
  return std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

}  // namespace stereoprobe
