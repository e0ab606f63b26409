#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "core/page_memory.h"

namespace stereoprobe::engine::detail {

using stereoprobe::reserveOnPages;

// An uninitialised array of trivially copyable T for the engine's large buffers (the
// aggregated cost volume, the column sums of a wide range). Its pages come straight from the
// system and are asked to be transparent huge pages: a fresh buffer of hundreds of megabytes
// otherwise costs a page fault every 4 KiB on its first touch, which in a fresh process is a
// third of the plain rule's time. The contents are undefined until written. Throws
// std::bad_alloc when the system refuses.
//
// One released buffer is kept for the next computation of the process (the window builds map
// after map): its pages are handed back with MADV_FREE, which lets the system take them when
// it needs memory and otherwise leaves them in place, so the next run neither faults nor
// clears them (clearing 455 MB took half the time of an 8-path aggregation). A run that needs
// more drops the kept buffer before it maps its own.
class KeptMapping {
 public:
  // A kept mapping of at least `bytes`, or null; `mapped` gets its size.
  static void* take(size_t bytes, size_t& mapped) {
    std::lock_guard lock(mutex());
    Kept& kept = state();
    if (kept.data == nullptr) return nullptr;
    if (kept.bytes < bytes) {
      unmap(kept.data, kept.bytes);
      kept = {};
      return nullptr;
    }
    void* data = kept.data;
    mapped = kept.bytes;
    kept = {};
    return data;
  }
  // Keeps the mapping when none is kept, else unmaps it.
  static void give(void* data, size_t bytes) {
    std::lock_guard lock(mutex());
    Kept& kept = state();
    if (kept.data != nullptr) {
      unmap(data, bytes);
      return;
    }
#ifdef __linux__
    ::madvise(data, bytes, MADV_FREE);
#endif
    kept = {data, bytes};
  }
  static void unmap(void* data, size_t bytes) {
#ifdef __linux__
    ::munmap(data, bytes);
#else
    ::operator delete(data, std::align_val_t{64});
    (void)bytes;
#endif
  }

 private:
  struct Kept {
    void* data = nullptr;
    size_t bytes = 0;
  };
  static std::mutex& mutex() {
    static std::mutex instance;
    return instance;
  }
  static Kept& state() {
    static Kept instance;
    return instance;
  }
};

template <typename T>
class LargeBuffer {
 public:
  LargeBuffer() = default;
  explicit LargeBuffer(size_t count) : m_count(count) {
    if (count == 0) return;
    m_bytes = count * sizeof(T);
    if (void* kept = KeptMapping::take(m_bytes, m_bytes)) {
      m_data = static_cast<T*>(kept);
      return;
    }
#ifdef __linux__
    void* memory = ::mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) throw std::bad_alloc();
    ::madvise(memory, m_bytes, MADV_HUGEPAGE);  // advice only: fine if the system ignores it
    m_data = static_cast<T*>(memory);
#else
    m_data = static_cast<T*>(::operator new(m_bytes, std::align_val_t{64}));
#endif
  }
  ~LargeBuffer() { release(); }
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  LargeBuffer(LargeBuffer&& other) noexcept { *this = static_cast<LargeBuffer&&>(other); }
  LargeBuffer& operator=(LargeBuffer&& other) noexcept {
    if (this != &other) {
      release();
      m_data = other.m_data;
      m_count = other.m_count;
      m_bytes = other.m_bytes;
      other.m_data = nullptr;
      other.m_count = other.m_bytes = 0;
    }
    return *this;
  }

  T* data() { return m_data; }
  const T* data() const { return m_data; }
  size_t size() const { return m_count; }
  T& operator[](size_t i) { return m_data[i]; }
  const T& operator[](size_t i) const { return m_data[i]; }

 private:
  void release() {
    if (m_data == nullptr) return;
    KeptMapping::give(m_data, m_bytes);
    m_data = nullptr;
  }

  T* m_data = nullptr;
  size_t m_count = 0;  // elements
  size_t m_bytes = 0;   // mapped: at least m_count * sizeof(T)
};

// `count` copies of value in a vector on pages advised and mapped before they are filled (see
// reserveOnPages).
template <typename T>
std::vector<T> filledVector(size_t count, T value) {
  std::vector<T> values;
  reserveOnPages(values, count);
  values.assign(count, value);
  return values;
}

}  // namespace stereoprobe::engine::detail
