#pragma once

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

#include "core/frame_reader.h"

namespace stereoprobe::python {

// A refusal that concerns a file, with the reason the command line prints for it. Python sees
// OSError, or the subclass of the system's error number where the reason has one
// (FileNotFoundError for ENOENT, PermissionError, IsADirectoryError), with that number as its
// errno and the reason alone as its text.
class FileError : public std::runtime_error {
 public:
  explicit FileError(const std::string& reason, int systemError = 0)
      : std::runtime_error(reason), m_systemError(systemError) {}
  int systemError() const { return m_systemError; }

 private:
  int m_systemError;  // errno; 0 when the file was read but its contents are refused
};

// The refusal of a frame file, with its errno where the system gave one.
[[noreturn]] void throwFrameRefusal(const FrameVerdict& verdict);

// Teaches pybind11 to raise FileError as above.
void registerErrors(pybind11::module_& module);

}  // namespace stereoprobe::python
