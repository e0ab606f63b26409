#pragma once

#include <pybind11/pybind11.h>

namespace stereoprobe::python {

// read_frame(), read_truth(), read_scene() with Scene and Calibration, depth(), point_cloud()
// and write_ply().
void defineScenes(pybind11::module_& module);

}  // namespace stereoprobe::python
