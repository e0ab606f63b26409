/*
 * Gets large buffers resident before they are written, by advising huge pages first and then
 * populating the range in one call. Addresses are rounded to page boundaries because madvise needs
 * a page-aligned start. PageBlock does the same for a mapping it owns and keeps the mapped length
 * for the unmapping; off Linux the advice does nothing and the block comes from aligned operator
 * new.
 */
#include "core/page_memory.h"

#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace stereoprobe {

namespace {

uintptr_t pageStart(const void* data) {
  return reinterpret_cast<uintptr_t>(data) & ~uintptr_t{kSmallPage - 1};
}

uintptr_t pageEnd(const void* data, size_t bytes) {
  return (reinterpret_cast<uintptr_t>(data) + bytes + kSmallPage - 1) & ~uintptr_t{kSmallPage - 1};
}

}  // namespace

void adviseHugePages(void* data, size_t bytes) {
#ifdef __linux__
  // Rounds inward, start up and end down, so a window only partly covered gets no advice; a range
  // without a whole window leaves end <= first.
  const uintptr_t first = (pageStart(data) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  const uintptr_t end = pageEnd(data, bytes) & ~uintptr_t{kHugePage - 1};
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void populate(void* data, size_t bytes) {
#ifdef __linux__
  constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, which older headers lack
  if (bytes == 0) return;
  const uintptr_t start = pageStart(data);
  ::madvise(reinterpret_cast<void*>(start), pageEnd(data, bytes) - start, kPopulateWrite);
#else
  (void)data;
  (void)bytes;
#endif
}

PageBlock::PageBlock(size_t bytes) : m_bytes(bytes) {
  if (bytes == 0) return;
#ifdef __linux__
  // Linux places an anonymous mapping on a 2 MiB boundary only when its length is a multiple
  // of 2 MiB: the last window then becomes a huge page too instead of up to 512 small ones.
  const bool huge = bytes >= kHugePage / 2;
  // A request of 3 MiB maps 4 MiB; release() must unmap this rounded length, not the requested
  // one.
  if (huge) m_bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* memory = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  // Must come before populate(), whose faults settle which page size is used.
  if (huge) ::madvise(memory, m_bytes, MADV_HUGEPAGE);
  populate(memory, bytes);
  m_data = static_cast<std::byte*>(memory);
#else
  m_data = static_cast<std::byte*>(::operator new(bytes, std::align_val_t{64}));
#endif
}

PageBlock::~PageBlock() { release(); }

// The source is left empty, so its destructor finds null and the pages are released once.
PageBlock::PageBlock(PageBlock&& other) noexcept : m_data(other.m_data), m_bytes(other.m_bytes) {
  other.m_data = nullptr;
  other.m_bytes = 0;
}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  if (this != &other) {
    release();
    m_data = other.m_data;
    m_bytes = other.m_bytes;
    other.m_data = nullptr;
    other.m_bytes = 0;
  }
  return *this;
}

void PageBlock::release() {
  if (m_data == nullptr) return;
#ifdef __linux__
  ::munmap(m_data, m_bytes);
#else
  ::operator delete(m_data, std::align_val_t{64});
#endif
  m_data = nullptr;
  m_bytes = 0;
}

}  // namespace stereoprobe
