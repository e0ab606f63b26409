#pragma once

#include <string>
#include <vector>

#include "tools/eval/results.h"

// The tables of several runs (machines, array jobs) joined into the table of one run.
namespace stereoprobe::tools {

struct TableFile {
  std::string name;  // for reasons
  std::string text;  // the JSON jsonText wrote
};

struct MergedTables {
  std::vector<SceneRow> rows;       // sorted by scene name
  std::vector<std::string> method;  // the first file's method options, as given
  std::string problem;              // empty when joined
};

// Refused, with a reason naming the files, when a file is not a table, when two tables were
// made with other method options (sameMethod: the options' order and defaults written out do
// not matter), or when a scene is in two tables or twice in one: the
// average must count each scene once.
MergedTables mergeTables(const std::vector<TableFile>& files);

}  // namespace stereoprobe::tools
