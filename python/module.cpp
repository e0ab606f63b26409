// The Python module `stereoprobe`: the engine, the scores and the scenes, NumPy arrays in and out.
#include <pybind11/pybind11.h>

#include "python/errors.h"
#include "python/matching.h"
#include "python/scenes.h"
#include "python/scores.h"

namespace {

// A raw string, so line breaks and quotes reach help() as typed. The coordinate rule, worked for H
// = 480: the window's (1, 1), its bottom left pixel, is element [479, 0].
constexpr const char* kModuleDoc = R"doc(Stereo correspondence by the comparison table's rule, from Python.

Frames are NumPy arrays as cv2.imread gives them: (H, W, 3) uint8 in B, G, R order, rows from
the top, or (H, W) uint8 grey; any strides. Maps are (H, W) float32 arrays, rows from the top,
inf where there is no estimate, as in the PFM files. A pixel named by its coordinates uses the
window's: X from 1 at the left, Y from 1 at the BOTTOM, so (X, Y) is the element [H - Y, X - 1].

    >>> import stereoprobe
    >>> scene = stereoprobe.read_scene("Adirondack")
    >>> d = stereoprobe.disparity(scene.left, scene.right, max_disparity=scene.calibration.ndisp - 1,
    ...                           radius=0, cost="census", aggregation="sgm8")
    >>> stereoprobe.scores(d, scene.truth, mask=scene.mask)["bad_2"]

Refusals raise ValueError (options, arrays) or OSError (files) with the command line's reasons.
)doc";

}  // namespace

// Runs when Python imports the module; an exception thrown in here makes the import fail.
PYBIND11_MODULE(stereoprobe, module) {
  namespace python = stereoprobe::python;
  module.doc() = kModuleDoc;
  // The attribute takes whatever the macro expands to, so it must be defined as a quoted string
  // for Python to see text.
  module.attr("__version__") = STEREOPROBE_VERSION;
  python::registerErrors(module);
  python::defineMatching(module);
  python::defineScores(module);
  python::defineScenes(module);
}
