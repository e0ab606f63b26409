#pragma once

#include <cstdint>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/usable_cores.h"

namespace stereoprobe::engine::detail {

// The cores this process may run on (each thread holds its own rows, so no more are started).
using stereoprobe::usableCores;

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
