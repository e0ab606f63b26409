#include "core/page_memory.h"

#include <algorithm>
#include <atomic>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#include <time.h>
#endif

namespace stereoprobe {

namespace {

uintptr_t pageStart(const void* data) {
  return reinterpret_cast<uintptr_t>(data) & ~uintptr_t{kSmallPage - 1};
}

uintptr_t pageEnd(const void* data, size_t bytes) {
  return (reinterpret_cast<uintptr_t>(data) + bytes + kSmallPage - 1) & ~uintptr_t{kSmallPage - 1};
}

#ifdef __linux__
constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, which older headers lack

// Until this moment of the monotonic clock (nanoseconds) huge pages are not asked for: windows
// that came slowly one after the other say the free huge blocks are cold for now. After it they
// are tried again: memory the process gives back meanwhile comes back hot. Half a second is
// longer than a fresh process of the command-line tools takes to set its buffers up, and short
// beside a long-lived one (the window, stereoprobe-eval over many scenes, Python).
std::atomic<int64_t> coldUntil{0};
constexpr int64_t kColdNanos = 500'000'000;

// Slow windows met one after the other, in any range of any thread; a fast one starts again at 0.
std::atomic<int32_t> slowInARow{0};
constexpr int32_t kSlowWindowsForCold = 2;

int64_t nanosecondsOf(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

int64_t monotonicNanos() { return nanosecondsOf(CLOCK_MONOTONIC); }

// CPU nanoseconds of the calling thread, kernel time included: a host's stall shows there, and a
// thread the scheduler sets aside for another does not look slow.
int64_t threadCpuNanos() { return nanosecondsOf(CLOCK_THREAD_CPUTIME_ID); }

bool hugePagesCold() { return monotonicNanos() < coldUntil.load(std::memory_order_relaxed); }

// The kernel time one 2 MiB window may take before huge pages count as cold. On the virtual
// machine we measure on a window of huge pages just freed by another process comes in about
// 0.05 ms and one whose memory the host had taken back in 2.2 ms, while 512 small pages come in
// 0.6 ms whether hot or cold (128 MB: 3 ms hot, 230 to 290 ms cold; small pages 37 to 42 ms).
// Twice the small pages' time is slow by any of these.
constexpr int64_t kColdWindowNanos = 1'200'000;
#endif

}  // namespace

void adviseHugePages(void* data, size_t bytes) {
#ifdef __linux__
  const uintptr_t first = (pageStart(data) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
  const uintptr_t end = pageEnd(data, bytes) & ~uintptr_t{kHugePage - 1};
  if (end <= first || hugePagesCold()) return;
  ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void populate(void* data, size_t bytes) {
#ifdef __linux__
  if (bytes == 0) return;
  const uintptr_t start = pageStart(data);
  const uintptr_t end = pageEnd(data, bytes);
  if (hugePagesCold()) {
    // Advice given before huge pages turned cold is taken back.
    const uintptr_t firstWindow = (start + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    const uintptr_t endWindow = end & ~uintptr_t{kHugePage - 1};
    if (endWindow > firstWindow) {
      ::madvise(reinterpret_cast<void*>(firstWindow), endWindow - firstWindow, MADV_NOHUGEPAGE);
    }
    ::madvise(reinterpret_cast<void*>(start), end - start, kPopulateWrite);
    return;
  }
  // Window by window, each timed. One slow window alone happens among hot ones (a block the
  // host had just taken back); two in a row say the free blocks are cold, and then huge pages
  // are turned off for the rest of the range and, for a while, for every range after it. A
  // window judged slow without being huge (small pages cost the same in such a window) changes
  // nothing but the advice.
  for (uintptr_t at = start; at < end;) {
    const uintptr_t next = std::min(end, (at + kHugePage) & ~uintptr_t{kHugePage - 1});
    const int64_t before = threadCpuNanos();
    ::madvise(reinterpret_cast<void*>(at), next - at, kPopulateWrite);
    if (next - at == kHugePage) {
      const bool slow = threadCpuNanos() - before > kColdWindowNanos;
      if (!slow) {
        slowInARow.store(0, std::memory_order_relaxed);
      } else if (slowInARow.fetch_add(1, std::memory_order_relaxed) + 1 >= kSlowWindowsForCold) {
        coldUntil.store(monotonicNanos() + kColdNanos, std::memory_order_relaxed);
        if (next < end) {
          ::madvise(reinterpret_cast<void*>(next), end - next, MADV_NOHUGEPAGE);
          ::madvise(reinterpret_cast<void*>(next), end - next, kPopulateWrite);
        }
        return;
      }
    }
    at = next;
  }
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
  if (huge) m_bytes = (bytes + kHugePage - 1) & ~(kHugePage - 1);
  void* memory = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  if (huge) adviseHugePages(memory, m_bytes);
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
