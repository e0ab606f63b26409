#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/run/method_options.h"

namespace stereoprobe::tools {

struct EvalOptions {
  std::vector<std::string> roots;   // folders searched for scene folders
  Method method;                    // as stereoprobe-disparity takes it
  int32_t jobs = 0;                 // scenes at once; 0: as many as the cores
  std::string csvPath;              // empty: no CSV file
  std::string jsonPath;             // empty: no JSON file
  std::vector<std::string> merge;   // JSON tables to join instead of evaluating
};

enum class EvalRequest { Run, Merge, Help, Version, Misuse };

struct ParsedEvalLine {
  EvalRequest request = EvalRequest::Misuse;
  EvalOptions options;
  std::string problem;  // for Misuse: one line
};

ParsedEvalLine parseEvalLine(const std::vector<std::string>& arguments);

extern const char* const kEvalUsage;
extern const std::string kEvalHelp;

}  // namespace stereoprobe::tools
