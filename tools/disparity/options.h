#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/confidence.h"
#include "engine/disparity.h"
#include "engine/regions.h"
#include "engine/scores.h"

namespace stereoprobe::tools {

// Everything the command line asks for, checked: a parsed Options is one the tool can run
// without meeting a wrong argument later.
struct Options {
  std::string left;                 // empty with a scene
  std::string right;
  std::string scene;                // a Middlebury scene folder: frames, calibration, truth, mask
  std::string calibrationPath;      // a calibration for frames given one by one
  engine::MatchParams params;       // the defaults: radius 4, range 0..63, no checks
  bool maxDisparityGiven = false;   // else a calibration's ndisp sets it
  std::string outPfm;               // each output: empty when not asked for
  std::string outPng16;
  std::string outColour;
  std::string outError;             // only with a ground truth
  std::string outDepth;             // depth PFM; only with a calibration
  std::string outPly;               // point cloud; only with a calibration
  bool plyAscii = false;            // the PLY's ASCII form instead of binary
  std::string truthPath;            // empty: no scores
  std::optional<double> truthScale; // only with a ground truth; > 0
  engine::HolesMode holes = engine::HolesMode::Bad;
  bool json = false;
  bool checkRectification = false;
  int32_t maxVerticalOffset = 4;    // rows searched up and down by the rectification check
  bool costCurve = false;           // print C(X, Y, d) over the range and nothing else
  int32_t curveX = 0;               // frame coordinates, any value
  int32_t curveY = 0;
  bool regions = false;             // the regions' scores, causes and sparsification; with a truth
  engine::RegionRules regionRules;  // their numbers
  std::string outCauses;            // the causes' picture; only with a ground truth
  std::string outConfidence;        // a confidence per pixel, PFM
  engine::Confidence confidence = engine::Confidence::Ratio;  // the one --confidence-out writes
};

enum class Request { Run, Help, Version, Misuse };

struct ParsedCommandLine {
  Request request = Request::Misuse;
  Options options;      // for Run
  std::string problem;  // for Misuse: one line saying what is wrong
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& arguments);

extern const char* const kUsage;  // the synopsis, for a misuse
extern const std::string kHelp;   // what each option does

}  // namespace stereoprobe::tools
