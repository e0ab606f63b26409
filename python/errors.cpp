/*
 * Carries file refusals from C++ to Python: throwFrameRefusal throws a FileError, and the
 * translator from registerErrors turns it into the matching OSError. Other exceptions leave the
 * translator by the rethrow, and pybind11 offers them to the next one.
 */
#include "python/errors.h"

namespace stereoprobe::python {

namespace py = pybind11;

namespace {

// Python's own choice of OSError subclass for the number, as OSError(errno, text) makes it.
py::handle exceptionTypeOf(int systemError) {
  if (systemError == 0) return PyExc_OSError;
  return py::handle(PyExc_OSError)(systemError, "").get_type();
}

}  // namespace

void throwFrameRefusal(const FrameVerdict& verdict) {
  switch (verdict.cause) {
    case LoadCause::NotFound:
    case LoadCause::NoPermission:
    case LoadCause::IsDirectory:
    case LoadCause::ReadError:
      throw FileError(verdict.reason, verdict.detail);
    default:
      throw FileError(verdict.reason);
  }
}

void registerErrors(py::module_&) {
  py::register_exception_translator([](std::exception_ptr thrown) {
    try {
      if (thrown) std::rethrow_exception(thrown);
    } catch (const FileError& error) {
      const py::handle type = exceptionTypeOf(error.systemError());
      // Built from the text alone, so str() shows no "[Errno 2]" prefix; errno is therefore set
      // separately.
      py::object raised = type(error.what());
      if (error.systemError() != 0) raised.attr("errno") = error.systemError();
      PyErr_SetObject(type.ptr(), raised.ptr());
    }
  });
}

}  // namespace stereoprobe::python
