#pragma once

#include <cstdint>

namespace stereoprobe {

// The cores this process may run on: its affinity mask where the system has one (a container
// or taskset may allow fewer than the machine has), else the machine's count; at least 1.
int32_t usableCores();

}  // namespace stereoprobe
