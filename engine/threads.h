#pragma once

#include <cstdint>

namespace stereoprobe::engine::detail {

// The cores this process may run on: its affinity mask where the system has one (a container
// or taskset may allow fewer than the machine has, and each thread holds its own rows).
int32_t usableCores();

}  // namespace stereoprobe::engine::detail
