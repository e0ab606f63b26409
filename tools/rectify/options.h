#pragma once

#include <string>
#include <vector>

namespace stereoprobe::tools::rectify {

// The command line, checked: a parsed Options is one the tool can run.
struct Options {
  std::string left;             // the frames
  std::string right;
  std::string out;              // the scene folder written
  std::string calibrationPath;  // OpenCV's stereo calibration; empty: the uncalibrated way
  double alpha = 0;             // with a calibration: 0 valid pixels only .. 1 every pixel
  bool json = false;
};

enum class Request { Run, Help, Version, Misuse };

struct ParsedCommandLine {
  Request request = Request::Misuse;
  Options options;      // for Run
  std::string problem;  // for Misuse: one line saying what is wrong
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;  // the synopsis, for a misuse
extern const char* const kHelp;   // what the program does and each option

}  // namespace stereoprobe::tools::rectify
