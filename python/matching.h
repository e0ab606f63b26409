#pragma once

#include <pybind11/pybind11.h>

namespace stereoprobe::python {

// disparity(), table(), cost_curve() and the Details of a map.
void defineMatching(pybind11::module_& module);

}  // namespace stereoprobe::python
