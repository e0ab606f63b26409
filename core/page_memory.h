#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace stereoprobe {

// Memory for the large buffers a fresh process fills once: frames, their bytes, pictures.
//
// Every page a process writes for the first time costs a fault, and in the virtual machines we
// measure on a fault on a 4 KiB page costs some 13 us (17 MB written page by page: 53 to 61 ms;
// mapped in one call first, then written: 4.5 + 25 ms, the rest being the machine's own first
// touch of each small page). On 2 MiB pages the same 17 MB take 5 to 10 ms, mapped in one call
// 1.1 to 1.6 ms plus 2.5 to 5 ms of writing. So a large buffer is asked for transparent huge
// pages and mapped before it is written (MADV_POPULATE_WRITE, Linux 5.14 on; elsewhere the
// advice is ignored and the pages fault in as before). A populated range is resident at once,
// written or not: ask for the size that is used.
//
// Huge pages are fast only while they are hot. A virtual machine that reports its free memory
// to the host (free page reporting, in blocks of 2 MiB: the very blocks a huge page takes) gets
// each such block back from the host at its next use, and there a huge page costs more than its
// 512 small pages (measured: 2.2 ms against 0.6 ms). A process run now and then, as a user runs
// the tools, meets mostly such blocks; one run right after another meets the blocks the last
// one freed, and a long-lived process the blocks it freed itself. So populate() times each
// 2 MiB window it maps, and two slow windows in a row turn huge pages off for the rest of the
// range and for every range of the next half second, after which they are tried again.

inline constexpr size_t kHugePage = size_t{2} << 20;  // bytes: x86-64's transparent huge page
inline constexpr size_t kSmallPage = 4096;            // bytes

// Asks for transparent huge pages over the whole 2 MiB windows of the pages that hold
// [data, data + bytes), before anything there is touched: each window then costs one fault
// instead of 512. The first page may hold the allocator's header of the block: advice there is
// harmless. Advice only: fine if the system ignores it, and harmless for memory in use.
void adviseHugePages(void* data, size_t bytes);

// Maps the pages that hold [data, data + bytes) in a few calls instead of one fault each, 2 MiB
// windows timed as above. Memory already mapped keeps its contents.
void populate(void* data, size_t bytes);

// Room for `count` elements in an empty vector, on pages advised and mapped before it is filled.
// The capacity is chosen so that the allocator maps a block of 2 MiB or more on its own with a
// length of whole 2 MiB windows (the capacity plus its header and page rounding), which Linux
// places on a 2 MiB boundary: every window the vector uses then lies inside the block. A block
// the allocator takes from its heap instead has the windows inside it advised all the same. The
// reserve beyond `count` is never touched and so takes no memory. Smaller blocks of more than
// 64 KiB are mapped in one call too.
template <typename T>
void reserveOnPages(std::vector<T>& values, size_t count) {
  constexpr size_t kPopulateFrom = size_t{64} << 10;  // bytes
  const size_t bytes = count * sizeof(T);
  if (bytes >= kHugePage) {
    const size_t windows = (bytes + kSmallPage + kHugePage - 1) / kHugePage;
    values.reserve((windows * kHugePage - kSmallPage) / sizeof(T));
    adviseHugePages(values.data(), values.capacity() * sizeof(T));
    populate(values.data(), bytes);
  } else {
    values.reserve(count);
    if (bytes >= kPopulateFrom) populate(values.data(), bytes);
  }
}

// A block of memory mapped on its own, its pages mapped before it is returned so that writing
// it costs no fault: from 1 MiB on, a whole number of huge pages (size() is then rounded up;
// only the bytes asked for are populated). Zero-filled by the system. Move-only; the pages go
// back to the system when it is destroyed. Throws std::bad_alloc when the system refuses.
class PageBlock {
 public:
  PageBlock() = default;
  explicit PageBlock(size_t bytes);
  ~PageBlock();
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;
  PageBlock(PageBlock&& other) noexcept;
  PageBlock& operator=(PageBlock&& other) noexcept;

  std::byte* data() { return m_data; }
  const std::byte* data() const { return m_data; }
  size_t size() const { return m_bytes; }  // usable bytes, at least those asked for

 private:
  void release();

  std::byte* m_data = nullptr;
  size_t m_bytes = 0;  // mapped
};

}  // namespace stereoprobe
