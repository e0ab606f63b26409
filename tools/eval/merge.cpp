#include "tools/eval/merge.h"

#include <algorithm>
#include <map>

namespace stereoprobe::tools {

MergedTables mergeTables(const std::vector<TableFile>& files) {
  MergedTables merged;
  auto refuse = [&merged](std::string problem) {
    merged.rows.clear();
    merged.problem = std::move(problem);
    return merged;
  };
  std::map<std::string, size_t> tableOfScene;  // the file each scene came from
  for (size_t k = 0; k < files.size(); ++k) {
    ResultsRead read = readResults(files[k].text, files[k].name);
    if (!read.problem.empty()) return refuse(read.problem);
    if (k > 0 && read.method != merged.method) {
      return refuse(files[k].name + " was made with other method options than " + files[0].name);
    }
    merged.method = read.method;
    for (SceneRow& row : read.rows) {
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
