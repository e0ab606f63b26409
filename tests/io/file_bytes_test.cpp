/*
 * Checks readFileBytes against files, a folder and a pipe made in a TempDir. Accepted reads must
 * return the exact bytes; refusals must give a status, a cause and a full reason text, and no
 * bytes. Empty bytes alone are therefore no sign of failure: only the failure field tells an empty
 * file from a refused one.
 */
#include "io/file_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_dir.h"

namespace stereoprobe::io {
namespace {

using testing::TempDir;

TEST(FileBytes, ReadsEveryByteOfAFileOfAnySize) {
  const TempDir dir;
  std::vector<uint8_t> large((size_t{1} << 20) + 3);
  // k * 7 alone would repeat every 256 bytes; adding k / 256 raises each following block by one,
  // so byte 0 is 0 but byte 256 is 1, and swapped neighbouring blocks show.
  for (size_t k = 0; k < large.size(); ++k) large[k] = static_cast<uint8_t>(k * 7 + k / 256);
  // The empty file must be accepted too, and bytes 0 and 255 must neither end nor alter the read.
  const std::vector<uint8_t> kContents[] = {{}, {0, 'B', 255}, large};

  for (const std::vector<uint8_t>& contents : kContents) {
    SCOPED_TRACE(contents.size());
    const std::string path = dir.write("file.bin", contents);

    const FileBytes file = readFileBytes(path);

    EXPECT_TRUE(file.failure.accepted());
    EXPECT_EQ(LoadCause::None, file.failure.cause);
    EXPECT_EQ(contents, file.bytes);
  }
}

TEST(FileBytes, RefusesWhatIsNoReadableFileWithAReasonNamingIt) {
  const TempDir dir;
  const std::string folder = dir.path("a folder");
  std::filesystem::create_directory(folder);
  // Sparse: one byte over the cap costs no disk, and is refused from its size alone.
  const std::string huge = dir.write("huge.bin", {});
  std::filesystem::resize_file(huge, kMaxFileBytes + 1);
  struct Case {
    std::string path;
    LoadStatus status;
    LoadCause cause;
    std::string reason;
  } const kCases[] = {
      {dir.path("missing.png"), LoadStatus::Unreadable, LoadCause::NotFound,
       "cannot open " + dir.path("missing.png") + ": No such file or directory"},
      {folder, LoadStatus::Unreadable, LoadCause::IsDirectory,
       "cannot read " + folder + ": Is a directory"},
      {huge, LoadStatus::Unsupported, LoadCause::FileTooLarge,
       "cannot read " + huge + ": larger than 256 MiB, more than any frame of at most 2048 x " +
           "1536 needs"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);

    const FileBytes file = readFileBytes(c.path);

    EXPECT_EQ(c.status, file.failure.status);
    EXPECT_EQ(c.cause, file.failure.cause);
    EXPECT_EQ(c.reason, file.failure.reason);
    EXPECT_TRUE(file.bytes.empty());
  }
}

// Opening a pipe that no one writes to must neither wait for a writer nor for data.
TEST(FileBytes, ReadsANamedPipeWithoutAWriterAsEmpty) {
  const TempDir dir;
  const std::string pipe = dir.path("a pipe.png");
  // Fatal, because without the pipe the read below would meet a missing file instead.
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));

  const FileBytes file = readFileBytes(pipe);

  EXPECT_TRUE(file.failure.accepted());
  EXPECT_TRUE(file.bytes.empty());
}

}  // namespace
}  // namespace stereoprobe::io
