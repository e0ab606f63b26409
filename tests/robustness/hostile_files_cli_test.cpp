// The hostile files through the real stereoprobe-table, in the left and in the right place: a
// refusal exits 1 with one line naming the file and the reason on stderr and nothing on stdout;
// an accepted file prints the table the core computes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_reader.h"
#include "core/shift_table.h"
#include "core/stereo_pair.h"
#include "tests/robustness/hostile_cases.h"
#include "tests/support/run_process.h"
#include "tools/samples/random_dot.h"

namespace stereoprobe::testing {
namespace {

constexpr const char* kTable = STEREOPROBE_TABLE_EXE;

// The table both frames give when loaded left then right, aims (1, 1), radius 1.
std::string tableOf(const std::string& left, const std::string& right) {
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  loadFrame(left, *pair, Side::Left);
  loadFrame(right, *pair, Side::Right);
  return shiftTableText(compareNeighbourhoods(*pair, {1, 1}, {1, 1}, 1));
}

TEST(HostileFiles, TableToolExitsWithOneLineReasonForEveryRefusal) {
  const TempDir folder;
  const std::vector<HostileCase> cases = writeHostileFiles(folder);
  samples::RandomDotLayout layout;
  layout.width = 6;
  layout.height = 4;
  layout.squareSize = 0;
  const std::string valid = folder.writeBmp("valid.bmp", samples::randomDotPair(layout).left);

  for (const HostileCase& hostile : cases) {
    for (const bool hostileLeft : {true, false}) {
      SCOPED_TRACE(hostile.name + (hostileLeft ? " as LEFT" : " as RIGHT"));
      const std::string left = hostileLeft ? hostile.path : valid;
      const std::string right = hostileLeft ? valid : hostile.path;

      const ProcessResult result = runProcess(kTable, {left, right, "1", "1", "1", "1", "1"});

      if (hostile.status == LoadStatus::Accepted) {
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ("", result.err);
        EXPECT_EQ(tableOf(left, right), result.out);
      } else {
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ("stereoprobe-table: " + hostile.path + ": " + hostile.reason + "\n", result.err);
        EXPECT_EQ("", result.out);
      }
    }
  }
}

}  // namespace
}  // namespace stereoprobe::testing
