// Large buffers mapped before they are written: every page of the range asked for is resident
// afterwards, whatever its alignment against the 2 MiB windows populate() maps one by one, and
// what was written there before stays.
#include "core/page_memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace stereoprobe {
namespace {

// Room for five windows on a window boundary, unmapped at the end.
class Windows {
 public:
  static constexpr size_t kCount = 5;
  Windows() {
    m_mapping = ::mmap(nullptr, (kCount + 1) * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m_mapping == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(m_mapping) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    m_start = reinterpret_cast<std::byte*>(aligned);
  }
  ~Windows() { ::munmap(m_mapping, (kCount + 1) * kHugePage); }
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;
  std::byte* at(size_t offset) const { return m_start + offset; }

 private:
  void* m_mapping = nullptr;
  std::byte* m_start = nullptr;
};

// The small pages of [data, data + bytes) that are not resident.
size_t missingPages(const std::byte* data, size_t bytes) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(data) & ~uintptr_t{kSmallPage - 1};
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes + kSmallPage - 1) & ~uintptr_t{kSmallPage - 1};
  std::vector<unsigned char> resident((end - first) / kSmallPage);
  if (::mincore(reinterpret_cast<void*>(first), end - first, resident.data()) != 0) return resident.size();
  size_t missing = 0;
  for (const unsigned char page : resident) missing += (page & 1) == 0;
  return missing;
}

TEST(PageMemory, PopulateMapsEveryPageOfTheRangeAndKeepsWhatWasWritten) {
  struct Case {
    const char* name;
    size_t offset;
    size_t bytes;
  } const kCases[] = {
      {"one byte", 100, 1},
      {"inside one window, unaligned", 3 * kSmallPage + 7, 5 * kSmallPage},
      {"across one window boundary", kHugePage - 3 * kSmallPage - 1, 6 * kSmallPage},
      {"one whole window", kHugePage, kHugePage},
      {"several windows, both ends unaligned", kSmallPage + 1, 3 * kHugePage + 5 * kSmallPage},
      {"whole windows and a piece", 0, 4 * kHugePage + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Windows windows;
    std::byte* data = windows.at(c.offset);
    adviseHugePages(data, c.bytes);
    data[0] = std::byte{0x5a};  // written before: populate keeps it
    populate(data, c.bytes);

    EXPECT_EQ(0u, missingPages(data, c.bytes));
    EXPECT_EQ(std::byte{0x5a}, data[0]);
    if (c.bytes > 1) {
      EXPECT_EQ(std::byte{0}, data[c.bytes - 1]);
    }
  }
}

TEST(PageMemory, PageBlockIsZeroedResidentAndAtLeastTheSizeAskedFor) {
  for (const size_t bytes : {size_t{1}, kSmallPage + 3, kHugePage / 2 + 1, 3 * kHugePage + 17}) {
    SCOPED_TRACE(bytes);
    PageBlock block(bytes);
    ASSERT_NE(nullptr, block.data());
    EXPECT_GE(block.size(), bytes);
    EXPECT_EQ(0u, missingPages(block.data(), bytes));
    std::vector<std::byte> zeros(bytes);
    EXPECT_EQ(0, std::memcmp(zeros.data(), block.data(), bytes));
  }
}

}  // namespace
}  // namespace stereoprobe
