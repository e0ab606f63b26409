// The hostile files through the real stereoprobe-table, in the left and in the right place: a
// refusal exits 1 with the I/O layer's one line, which names the file, on stderr and nothing on
// stdout; an accepted file prints the table the core computes. The files the exact reader takes
// or refuses as too large keep that verdict; the others are now read by Qt where it can.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame_reader.h"
#include "io/frame_decoder.h"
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
  io::loadFrameFile(left, *pair, Side::Left);
  io::loadFrameFile(right, *pair, Side::Right);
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
    PairPtr probe = allocateZeroedPair();
    initialisePair(*probe);
    const FrameVerdict verdict = io::loadFrameFile(hostile.path, *probe, Side::Left);
    if (hostile.status == LoadStatus::Accepted || hostile.status == LoadStatus::TooLarge) {
      EXPECT_EQ(hostile.status, verdict.status) << hostile.name;
    }
    for (const bool hostileLeft : {true, false}) {
      SCOPED_TRACE(hostile.name + (hostileLeft ? " as LEFT" : " as RIGHT"));
      const std::string left = hostileLeft ? hostile.path : valid;
      const std::string right = hostileLeft ? valid : hostile.path;

      const ProcessResult result = runProcess(kTable, {left, right, "1", "1", "1", "1", "1"});

      if (verdict.accepted()) {
        EXPECT_EQ(0, result.exitCode);
        EXPECT_EQ("", result.err);
        EXPECT_EQ(tableOf(left, right), result.out);
      } else {
        EXPECT_EQ(1, result.exitCode);
        EXPECT_EQ("stereoprobe-table: " + verdict.reason + "\n", result.err);
        EXPECT_NE(std::string::npos, verdict.reason.find(hostile.path));
        EXPECT_EQ("", result.out);
      }
    }
  }
}

}  // namespace
}  // namespace stereoprobe::testing
