#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/disparity.h"
#include "engine/scores.h"

namespace stereoprobe::tools {

// Everything the command line asks for, checked: a parsed Options is one the tool can run
// without meeting a wrong argument later.
struct Options {
  std::string left;
  std::string right;
  engine::MatchParams params;       // the defaults: radius 4, range 0..63, no checks
  std::string outPfm;               // each output: empty when not asked for
  std::string outPng16;
  std::string outColour;
  std::string outError;             // only with a ground truth
  std::string truthPath;            // empty: no scores
  std::optional<double> truthScale; // only with a ground truth; > 0
  engine::HolesMode holes = engine::HolesMode::Bad;
  bool json = false;
  bool costCurve = false;           // print C(X, Y, d) over the range and nothing else
  int32_t curveX = 0;               // frame coordinates, any value
  int32_t curveY = 0;
};

enum class Request { Run, Help, Version, Misuse };

struct ParsedCommandLine {
  Request request = Request::Misuse;
  Options options;      // for Run
  std::string problem;  // for Misuse: one line saying what is wrong
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;  // the synopsis, for a misuse
extern const char* const kHelp;   // the synopsis and what each option does

}  // namespace stereoprobe::tools
