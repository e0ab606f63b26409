// Hostile files through the real stereoprobe-table: a refusal exits 1 with one line on stderr,
// the reason written out here word for word, naming the file, and nothing on stdout; an
// accepted file prints the table the core computes. One launch per kind of refusal, in the
// left or in the right place: every hostile file's reason is checked in-process by
// hostile_files_test.cpp, this checks what reaches the user of the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/shift_table.h"
#include "core/stereo_pair.h"
#include "io/frame_decoder.h"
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

const HostileCase& hostileNamed(const std::vector<HostileCase>& cases, const std::string& name) {
  for (const HostileCase& hostile : cases) {
    if (hostile.name == name) return hostile;
  }
  throw std::invalid_argument("no hostile file named " + name);
}

// A file of `bytes` bytes that holds no data (a sparse file: it costs no disk).
std::string sparseFile(const TempDir& folder, const std::string& name, int64_t bytes) {
  const std::string path = folder.path(name);
  std::ofstream(path, std::ios::binary).close();
  std::filesystem::resize_file(path, static_cast<uintmax_t>(bytes));
  return path;
}

std::string replaced(std::string text, const std::string& file) {
  const std::string mark = "{file}";
  return text.replace(text.find(mark), mark.size(), file);
}

TEST(HostileFiles, TableToolRefusesEachKindWithItsOneLineReason) {
  const TempDir folder;
  const std::vector<HostileCase> hostile = writeHostileFiles(folder);
  const auto named = [&](const std::string& name) { return hostileNamed(hostile, name).path; };
  samples::RandomDotLayout layout;
  layout.width = 6;
  layout.height = 4;
  layout.squareSize = 0;
  const std::string valid = folder.writeBmp("valid.bmp", samples::randomDotPair(layout).left);
  struct Case {
    const char* kind;
    std::string path;
    bool left;           // the hostile file in the LEFT place (else RIGHT)
    const char* reason;  // "{file}" stands for the path as given
  } const kCases[] = {
      {"missing", named("a name that does not exist"), true,
       "cannot open {file}: No such file or directory"},
      {"a folder", named("a directory"), false, "cannot read {file}: Is a directory"},
      {"larger than any frame", sparseFile(folder, "huge.bmp", (int64_t{256} << 20) + 1), true,
       "cannot read {file}: larger than 256 MiB, more than any frame of at most 2048 x 1536 "
       "needs"},
      {"empty", named("header cut at byte 0"), false, "{file}: the file is empty"},
      {"not a picture", named("signature MB"), true, "{file}: not a picture stereoprobe can read"},
      {"a BMP cut off in its header", named("header cut at byte 30"), false,
       "{file}: cut off: the file ends at byte 30, inside the 54-byte BMP header"},
      {"too wide", named("width 2049"), true, "{file}: too large: width 2049 above 2048"},
      {"too high", named("height 1537"), false, "{file}: too large: height 1537 above 1536"},
      {"no width", named("width 0"), true, "{file}: unsupported: width 0"},
      {"a compressed BMP", named("24 bits, method 1"), false,
       "{file}: unsupported: compressed BMP (method 1)"},
  };

  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kind);
    const std::string left = c.left ? c.path : valid;
    const std::string right = c.left ? valid : c.path;

    const ProcessResult result = runProcess(kTable, {left, right, "1", "1", "1", "1", "1"});

    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("stereoprobe-table: " + replaced(c.reason, c.path) + "\n", result.err);
    EXPECT_EQ("", result.out);
  }
}

TEST(HostileFiles, TableToolReadsOddNamesTheSmallestAndTheLargestFrame) {
  const TempDir folder;
  const std::vector<HostileCase> hostile = writeHostileFiles(folder);
  const char* const kNames[] = {"a name with spaces, Cyrillic, quotes and a leading dash", "1 x 1",
                                "2048 x 1536 exactly"};
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    const std::string path = hostileNamed(hostile, name).path;

    const ProcessResult result = runProcess(kTable, {path, path, "1", "1", "1", "1", "1"});

    EXPECT_EQ(0, result.exitCode);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(tableOf(path, path), result.out);
  }
}

}  // namespace
}  // namespace stereoprobe::testing
