#pragma once

#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace stereoprobe::engine::detail {

// The cores this process may run on: its affinity mask where the system has one (a container
// or taskset may allow fewer than the machine has, and each thread holds its own rows).
int32_t usableCores();

// Starts `work` on one more thread; false when the system gives none (no memory for its stack,
// a limit on threads reached), and the caller then carries on with the threads it has: every
// computation here shares its work out dynamically, so fewer threads only take longer.
template <class Work>
bool tryStartThread(std::vector<std::thread>& threads, Work&& work) {
  try {
    threads.emplace_back(std::forward<Work>(work));
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace stereoprobe::engine::detail
