#pragma once

#include <string>
#include <vector>

namespace stereoprobe::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when the process did not exit normally
  std::string out;    // everything it wrote to standard output, byte for byte
  std::string err;    // everything it wrote to standard error
};

// Runs program with arguments (no shell involved), with no standard input, and waits for it.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace stereoprobe::testing
