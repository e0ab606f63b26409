/*
 * A disparity map is scored against ground truth and the result handed to Python as a dict. Arrays
 * are converted and their sizes compared while the interpreter lock is held, the scoring runs
 * without it, and the dict is built once it is back. With a mask the scoring runs a second time on
 * a truth narrowed to the non-occluded pixels, and that dict is nested in the first.
 */
#include "python/scores.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>

#include "engine/names.h"
#include "engine/scores.h"
#include "python/arrays.h"
#include "python/method.h"

namespace stereoprobe::python {

namespace py = pybind11;

namespace {

namespace names = engine::names;

// Strict means that an error of exactly 2 pixels is not in "bad_2". D1 needs both conditions: an
// error of 4 pixels is an outlier at a true disparity of 60 (6.7 %) but not at 100 (4 %).
constexpr const char* kScoresDoc = R"doc(Scores of a map against its ground truth: the members of stereoprobe-disparity --json.

disparity: (H, W) float32, rows from the top, a value that is not finite is no estimate (as
disparity() and the PFM files give it). truth: (H, W) float32 of the same size, a value that is
not finite is unknown (as read_truth() gives it, NaN). holes: how a known pixel without an
estimate counts: "bad" (at every threshold and as a D1 outlier), "exclude" (the error scores
look only at pixels with an estimate) or "fill" (each hole takes the smaller estimate beside it
in its row first). mask: (H, W) uint8, 255 where the right camera sees the point
(mask0nocc.png); with it the dict also holds "nonocc", the same scores over the non-occluded
known pixels.

Returns a dict with the JSON's keys and values: "bad_0.5", "bad_1", "bad_2", "bad_4" (percent,
strict thresholds in pixels), "avgerr" and "rms" (pixels), "density" (percent with an
estimate), "d1" (percent KITTI outliers: error > 3 px and > 5 %), "known_pixels"; a score over
no pixels is None (null in the JSON).

Example:
    >>> s = stereoprobe.scores(d, scene.truth, mask=scene.mask)
    >>> s["bad_2"], s["nonocc"]["bad_2"]
)doc";

// The JSON's members: a score over no pixels (NaN) is null there, None here.
py::dict dictOf(const engine::Scores& scores) {
  py::dict dict;
  // Keys and member pointers come from one table, so a score added there appears here without a
  // change.
  for (const names::Score& score : names::scores()) {
    const double value = scores.*score.value;
    // Both branches are wrapped as py::object because the conditional operator needs one common
    // type.
    dict[score.key] = std::isnan(value) ? py::object(py::none()) : py::object(py::float_(value));
  }
  dict[names::kKnownPixelsKey] = scores.knownPixels;
  return dict;
}

py::dict scores(const py::array& disparity, const py::array& truth, const std::string& holes,
                const std::optional<py::array>& mask) {
  // The word is judged first, so a misspelt one is refused before any array is converted.
  const engine::HolesMode mode = holesModeOf(holes);
  const EngineMap map = engineMapOf(disparity, "disparity");
  EngineMap truthMap = engineMapOf(truth, "truth");
  requireSize("truth", truthMap.width, truthMap.height, "disparity", map.width, map.height);
  // The values are moved, not copied, which is why truthMap is not const; its values must not be
  // read after this.
  const engine::GroundTruth groundTruth{truthMap.width, truthMap.height, std::move(truthMap.values)};
  std::optional<engine::OcclusionMask> occlusion;
  if (mask) {
    occlusion = occlusionMaskOf(*mask, "mask");
    requireSize("mask", occlusion->width, occlusion->height, "disparity", map.width, map.height);
  }
  engine::Scores all;
  std::optional<engine::Scores> nonOccluded;
  {
    py::gil_scoped_release released;
    all = engine::scoreMap(map.values, groundTruth, mode);
    if (occlusion) nonOccluded = engine::scoreMap(map.values, engine::nonOccludedTruth(groundTruth, *occlusion), mode);
  }
  py::dict dict = dictOf(all);
  // Without a mask the key is absent rather than None.
  if (nonOccluded) dict[names::kNonOccludedKey] = dictOf(*nonOccluded);
  return dict;
}

}  // namespace

void defineScores(py::module_& m) {
  m.def("scores", &scores, kScoresDoc, py::arg("disparity"), py::arg("truth"), py::kw_only(),
        py::arg("holes") = names::of(engine::HolesMode::Bad).word, py::arg("mask") = py::none());
}

}  // namespace stereoprobe::python
