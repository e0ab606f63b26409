#pragma once

#include <pybind11/pybind11.h>

namespace stereoprobe::python {

// scores(): a map against its ground truth, as the command line's JSON gives them.
void defineScores(pybind11::module_& module);

}  // namespace stereoprobe::python
