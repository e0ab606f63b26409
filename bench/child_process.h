#pragma once

// A child process for the benchmarks that measure what a fresh process costs: started, its
// standard output read to the end, waited for, timed from before its start to its end.
#include <optional>
#include <string>
#include <vector>

namespace stereoprobe::bench {

struct ChildRun {
  std::string out;           // its standard output
  double wallSeconds = 0;    // from before the start to the end of the wait
};

// The child's run when it started and exited with status 0; nullopt otherwise.
std::optional<ChildRun> runChild(const std::string& path, const std::vector<std::string>& arguments);

// A program beside this benchmark's executable (the build puts every program in one folder).
std::string besideThisProgram(const std::string& name);

}  // namespace stereoprobe::bench
