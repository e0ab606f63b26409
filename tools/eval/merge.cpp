/*
 * Joins several JSON tables into one set of rows, refusing the whole join at the first file that
 * does not fit. Each file is read, its method compared with the first file's, and its scenes
 * entered in a map that reveals repeats; the rows are sorted by name at the end.
 */
#include "tools/eval/merge.h"

#include <algorithm>
#include <map>

#include "tools/run/method_options.h"

namespace stereoprobe::tools {

MergedTables mergeTables(const std::vector<TableFile>& files) {
  MergedTables merged;
  auto refuse = [&merged](std::string problem) {
    // Clears the rows joined so far, so a refusal does not hand out part of a table.
    merged.rows.clear();
    merged.problem = std::move(problem);
    return merged;
  };
  std::map<std::string, size_t> tableOfScene;  // the file each scene came from
  Method first;
  for (size_t k = 0; k < files.size(); ++k) {
    ResultsRead read = readResults(files[k].text, files[k].name);
    if (!read.problem.empty()) return refuse(read.problem);
    // The options as written, in any order: the parsed methods are compared.
    const MethodRead method = methodOf(read.method);
    if (!method.problem.empty()) {
      return refuse("cannot read " + files[k].name + ": its method options: " + method.problem);
    }
    if (k == 0) {
      first = method.method;
      merged.method = read.method;
    } else if (!sameMethod(first, method.method)) {
      return refuse(files[k].name + " was made with other method options than " + files[0].name);
    }
    for (SceneRow& row : read.rows) {
      // Here first is emplace's flag, true for a new scene, and hides the Method of that name. On
      // a repeat, at still points to the earlier file's index.
      const auto [at, first] = tableOfScene.emplace(row.scene, k);
      if (!first) {
        const std::string where = at->second == k ? "twice in " + files[k].name
                                                  : "in both " + files[at->second].name + " and " + files[k].name;
        return refuse(row.scene + " is " + where + " (a scene may be joined once)");
      }
      merged.rows.push_back(std::move(row));
    }
  }
  std::stable_sort(merged.rows.begin(), merged.rows.end(),
                   [](const SceneRow& a, const SceneRow& b) { return a.scene < b.scene; });
  return merged;
}

}  // namespace stereoprobe::tools
