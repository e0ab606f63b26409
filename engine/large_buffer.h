#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace stereoprobe::engine::detail {

// An uninitialised array of trivially copyable T for the engine's large buffers (the
// aggregated cost volume, the column sums of a wide range). Its pages come straight from the
// system and are asked to be transparent huge pages: a fresh buffer of hundreds of megabytes
// otherwise costs a page fault every 4 KiB on its first touch, which in a fresh process is a
// third of the plain rule's time. The contents are undefined until written. Throws
// std::bad_alloc when the system refuses.
template <typename T>
class LargeBuffer {
 public:
  LargeBuffer() = default;
  explicit LargeBuffer(size_t count) : m_count(count) {
    if (count == 0) return;
    m_bytes = count * sizeof(T);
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
#ifdef __linux__
    ::munmap(m_data, m_bytes);
#else
    ::operator delete(m_data, std::align_val_t{64});
#endif
    m_data = nullptr;
  }

  T* m_data = nullptr;
  size_t m_count = 0;  // elements
  size_t m_bytes = 0;
};

}  // namespace stereoprobe::engine::detail
