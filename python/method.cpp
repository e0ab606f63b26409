/*
 * Python's keyword arguments are turned back into command-line words, and the command line's own
 * parser and checks judge them, so both front ends accept and refuse alike. matchParamsOf builds
 * the word list, methodOrRefusal parses it, and a problem reported by either step becomes a
 * ValueError.
 */
#include "python/method.h"

#include <pybind11/pybind11.h>

#include "engine/names.h"
#include "tools/run/method_options.h"

namespace stereoprobe::python {

namespace py = pybind11;

namespace {

tools::Method methodOrRefusal(const tools::Arguments& arguments) {
  tools::MethodRead read = tools::methodOf(arguments);
  if (!read.problem.empty()) throw py::value_error(read.problem);
  return std::move(read.method);
}

void addOption(tools::Arguments& arguments, const char* name, const std::optional<int32_t>& value) {
  // An empty optional adds no words at all, while 0 is a value and is passed on as "0".
  if (value) arguments.insert(arguments.end(), {name, std::to_string(*value)});
}

}  // namespace

engine::MatchParams matchParamsOf(const MethodArguments& a) {
  tools::Arguments arguments = {"--min-disparity", std::to_string(a.minDisparity),
                                "--max-disparity", std::to_string(a.maxDisparity),
                                "--radius",        std::to_string(a.radius),
                                "--cost",          a.cost,
                                "--aggregation",   a.aggregation};
  const bool census = engine::names::costNamed(a.cost) == engine::CostKind::Census;
  // A non-default radius goes through even without census cost, so the option's own check refuses
  // it instead of it being dropped silently.
  if (census || a.censusRadius != engine::MatchParams{}.censusRadius) {
    addOption(arguments, "--census-radius", a.censusRadius);
  }
  addOption(arguments, "--p1", a.p1);
  addOption(arguments, "--p2", a.p2);
  addOption(arguments, "--uniqueness", a.uniqueness);
  addOption(arguments, "--lr-check", a.lrCheck);
  if (a.subpixel) arguments.push_back("--subpixel");
  const tools::Method method = methodOrRefusal(arguments);
  if (std::string problem = tools::methodProblem(method); !problem.empty()) throw py::value_error(problem);
  return method.params;
}

engine::HolesMode holesModeOf(const std::string& word) { return methodOrRefusal({"--holes", word}).holes; }

}  // namespace stereoprobe::python
