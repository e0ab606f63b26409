/*
 * Binds the matching engine to Python as disparity(), table() and cost_curve(). Each call checks
 * its options and frames while it holds the GIL, computes on plain C++ data without it, and takes
 * it back to build the NumPy results. disparity() and cost_curve() share one set of method
 * options, declared once in methodArguments and gathered by paramsOf, and run under runWatched so
 * that signals are noticed. table() instead loads both frames into a TStereoPair and merely
 * releases the GIL. The frame views point into the caller's arrays, which the call's arguments
 * keep alive throughout.
 */
#include "python/matching.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <tuple>
#include <utility>
#include <variant>

#include "core/shift_table.h"
#include "engine/cost_curve.h"
#include "engine/disparity.h"
#include "engine/names.h"
#include "engine/snapshot.h"
#include "python/arrays.h"
#include "python/interrupt_watch.h"
#include "python/matching_docs.h"
#include "python/method.h"

namespace stereoprobe::python {

namespace py = pybind11;

namespace {

using Aim = std::pair<int32_t, int32_t>;  // X, Y: window coordinates
using Option = std::optional<int32_t>;

// What a map's caller may ask for besides the map.
struct Details {
  // Held as Python objects, so reading an attribute hands out the same array each time rather than
  // a new copy.
  py::object disparity;
  py::object winner;
  py::object winnerCost;
  py::object peakRatio;
};

// The method's keyword arguments, with MatchParams' defaults, in the order of the C++ functions
// that take them.
auto methodArguments() {
  // A default-constructed MatchParams supplies the defaults, so Python and the engine cannot drift
  // apart. The penalties and the two checks default to None, which arrives as an empty Option.
  const engine::MatchParams d;
  // pybind11 pairs these names with parameters by position. Swapping two int32_t entries would
  // still compile, but would send each value to the wrong option.
  return std::make_tuple(py::arg("min_disparity") = d.minDisparity, py::arg("max_disparity") = d.maxDisparity,
                         py::arg("radius") = d.radius, py::arg("cost") = engine::names::of(d.cost).word,
                         py::arg("census_radius") = d.censusRadius,
                         py::arg("aggregation") = engine::names::of(d.aggregation).word,
                         py::arg("p1") = py::none(), py::arg("p2") = py::none(),
                         py::arg("uniqueness") = py::none(), py::arg("lr_check") = py::none(),
                         py::arg("subpixel") = d.subpixel);
}

engine::MatchParams paramsOf(int32_t minDisparity, int32_t maxDisparity, int32_t radius, const std::string& cost,
                             int32_t censusRadius, const std::string& aggregation, Option p1, Option p2,
                             Option uniqueness, Option lrCheck, bool subpixel) {
  // Also filled by position, so the order here has to follow the fields of the struct that
  // matchParamsOf takes.
  return matchParamsOf({minDisparity, maxDisparity, radius, cost, censusRadius, aggregation, p1, p2, uniqueness,
                        lrCheck, subpixel});
}

// The winner, cost and ratio arrays are read only when details is true, because disparity() asks
// the engine for them only then. The GIL must be held, as new arrays are made.
py::object resultOf(const engine::DisparityResult& map, bool details) {
  const int32_t w = map.width;
  const int32_t h = map.height;
  py::array_t<float> disparity = topFirstArray<float>(map.disparity, w, h);
  if (!details) return disparity;
  return py::cast(Details{std::move(disparity), topFirstArray<int32_t>(map.winner, w, h),
                          topFirstArray<int32_t>(map.winnerCost, w, h), topFirstArray<float>(map.peakRatio, w, h)});
}

py::object disparity(const py::array& left, const py::array& right, int32_t minDisparity, int32_t maxDisparity,
                     int32_t radius, const std::string& cost, int32_t censusRadius, const std::string& aggregation,
                     Option p1, Option p2, Option uniqueness, Option lrCheck, bool subpixel, int32_t threads,
                     bool returnDetails) {
  const engine::MatchParams params = paramsOf(minDisparity, maxDisparity, radius, cost, censusRadius, aggregation,
                                              p1, p2, uniqueness, lrCheck, subpixel);
  if (threads < 0) throw py::value_error("threads " + std::to_string(threads) + " is below 0");
  const engine::PixelView leftView = pixelViewOf(left, "left");
  const engine::PixelView rightView = pixelViewOf(right, "right");
  requireOneSize(leftView, rightView);
  engine::Extras extras;
  // One Python flag switches on all three extras, the same three that resultOf copies into
  // Details.
  extras.winners = extras.winnerCosts = extras.peakRatios = returnDetails;
  engine::Outcome outcome;
  // Capturing by reference is sound because runWatched returns or throws only after the work has
  // ended. If a signal handler raised, it throws here and the outcome is not looked at.
  runWatched([&](const std::atomic<bool>& stop) {
    const engine::StereoSnapshot frames = engine::StereoSnapshot::ofPixels(leftView, rightView);
    outcome = engine::computeDisparity(frames, params, extras, {}, &stop, threads);
  });
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) throw py::value_error(error->reason);
  return resultOf(std::get<engine::DisparityResult>(outcome), returnDetails);
}

// Unlike disparity(), it does not call requireOneSize: frames of different sizes are accepted, and
// the right one decides the shared size.
py::array_t<int32_t> table(const py::array& left, const py::array& right, Aim leftAim, Aim rightAim,
                           int32_t radius) {
  if (radius < kMinRadius || radius > kMaxRadius) {
    throw py::value_error("radius " + std::to_string(radius) + " is outside " + std::to_string(kMinRadius) + ".." +
                          std::to_string(kMaxRadius));
  }
  const engine::PixelView leftView = pixelViewOf(left, "left");
  const engine::PixelView rightView = pixelViewOf(right, "right");
  // Declared outside the block so that the result survives it; the array below can be made only
  // once the GIL is held again.
  ShiftTable cells;
  {
    py::gil_scoped_release released;
    // Loaded as the window's buttons load them, left first: the shared size is the right frame's.
    PairPtr pair = allocateZeroedPair();
    // Initialisation has to come before the frames are stored, so that it cannot overwrite their
    // samples or size.
    initialisePair(*pair);
    storeFrame(leftView, *pair, Side::Left);
    storeFrame(rightView, *pair, Side::Right);
    // With a 640 x 480 left frame and a 320 x 240 right one, the pair is compared as 320 x 240.
    pair->FrameWidth = rightView.width;
    pair->FrameHeight = rightView.height;
    cells = compareNeighbourhoods(*pair, {leftAim.first, leftAim.second}, {rightAim.first, rightAim.second}, radius);
  }
  py::array_t<int32_t> array({kTableSide, kTableSide});
  for (int32_t line = 0; line < kTableSide; ++line) {
    for (int32_t column = 0; column < kTableSide; ++column) array.mutable_at(line, column) = cells[line][column];
  }
  return array;
}

py::tuple costCurve(const py::array& left, const py::array& right, int32_t x, int32_t y, int32_t minDisparity,
                    int32_t maxDisparity, int32_t radius, const std::string& cost, int32_t censusRadius,
                    const std::string& aggregation, Option p1, Option p2, Option uniqueness, Option lrCheck,
                    bool subpixel) {
  const engine::MatchParams params = paramsOf(minDisparity, maxDisparity, radius, cost, censusRadius, aggregation,
                                              p1, p2, uniqueness, lrCheck, subpixel);
  const engine::PixelView leftView = pixelViewOf(left, "left");
  const engine::PixelView rightView = pixelViewOf(right, "right");
  requireOneSize(leftView, rightView);
  engine::PixelCurves curves;
  // The stop flag is left unnamed because pixelCurves takes none: after Ctrl+C the curves are
  // finished first, and then runWatched raises the exception.
  runWatched([&](const std::atomic<bool>&) {
    // The sample vectors are named locals because the views passed to pixelCurves refer to them
    // until it returns.
    const std::vector<int32_t> leftSamples = columnSamplesOf(leftView);
    const std::vector<int32_t> rightSamples = columnSamplesOf(rightView);
    curves = engine::pixelCurves(sampleViewOf(leftSamples, leftView), sampleViewOf(rightSamples, rightView), x, y,
                                 params);
  });
  py::array_t<int32_t> disparities(py::ssize_t(curves.cost.size()));
  // Entry k of each curve belongs to disparity minDisparity + k: with a minimum of -5, entry 0 is
  // -5 and entry 8 is 3.
  for (py::ssize_t k = 0; k < disparities.size(); ++k) disparities.mutable_at(k) = minDisparity + int32_t(k);
  const auto asArray = [](const std::vector<int32_t>& values) {
    return py::array_t<int32_t>(py::ssize_t(values.size()), values.data());
  };
  // An empty vector means no aggregation took place; None tells the caller so more clearly than an
  // array of length 0.
  const py::object aggregated = curves.aggregated.empty() ? py::none() : py::object(asArray(curves.aggregated));
  return py::make_tuple(disparities, asArray(curves.cost), aggregated);
}

}  // namespace

void defineMatching(py::module_& m) {
  // This registration is what lets py::cast in resultOf turn a Details into a Python object.
  // Read-only applies to the attributes: the arrays behind them can still be written to.
  py::class_<Details>(m, "Details", kDetailsDoc)
      .def_readonly("disparity", &Details::disparity, "(H, W) float32: the map disparity() returns")
      .def_readonly("winner", &Details::winner, "(H, W) int32: d*, the integer winner, refused by a check or not")
      .def_readonly("winner_cost", &Details::winnerCost, "(H, W) int32: the winner's cost C(d*), or S(d*) with SGM")
      .def_readonly("peak_ratio", &Details::peakRatio,
                    "(H, W) float32: the best cost outside d* +- 1 over the winner's cost")
      .def("__repr__", [](const Details& d) {
        return "<stereoprobe.Details of a " + py::repr(d.disparity.attr("shape")).cast<std::string>() + " map>";
      });
  // Unpacks the tuple into the pack method, so both functions get the same names and defaults. The
  // pack is taken by value because it is used twice.
  std::apply(
      [&m](auto... method) {
        // Everything after kw_only() must be named by the caller, so options can be added or
        // reordered without breaking calls. The order must still follow the C++ parameters, with
        // threads and return_details last.
        m.def("disparity", &disparity, kDisparityDoc, py::arg("left"), py::arg("right"), py::kw_only(), method...,
              py::arg("threads") = 0, py::arg("return_details") = false);
        m.def("cost_curve", &costCurve, kCostCurveDoc, py::arg("left"), py::arg("right"), py::arg("x"),
              py::arg("y"), py::kw_only(), method...);
      },
      methodArguments());
  m.def("table", &table, kTableDoc, py::arg("left"), py::arg("right"), py::arg("left_aim"), py::arg("right_aim"),
        py::arg("radius"));
}

}  // namespace stereoprobe::python
