#include "rectify/large_mats.h"

#include <opencv2/core.hpp>

#include <sys/mman.h>

#include <map>
#include <mutex>

#include "core/page_memory.h"

namespace stereoprobe::rectify {

namespace {

size_t hugePagesFor(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// The mappings of released Mats, kept while a KeptMatMemory lives, by length. SIFT builds the
// same pyramid for the second frame as for the first, and its blurs make and drop buffers of a
// level's size over and over: a kept mapping serves the next one without a fault or the zeroing
// of fresh memory. At most kMostKeptBytes are kept; a mapping beyond that goes back at once.
class KeptMappings {
 public:
  static constexpr size_t kMostKeptBytes = size_t{512} << 20;

  void open() {
    const std::lock_guard lock(m_mutex);
    ++m_scopes;
  }
  void close() {
    std::multimap<size_t, void*> released;
    {
      const std::lock_guard lock(m_mutex);
      if (--m_scopes > 0) return;
      released.swap(m_kept);
      m_keptBytes = 0;
    }
    for (const auto& [length, mapping] : released) munmap(mapping, length);
  }
  void* take(size_t length) {
    const std::lock_guard lock(m_mutex);
    const auto found = m_kept.find(length);
    if (found == m_kept.end()) return nullptr;
    void* mapping = found->second;
    m_kept.erase(found);
    m_keptBytes -= length;
    return mapping;
  }
  // False when the mapping is not kept: the caller unmaps it.
  bool keep(void* mapping, size_t length) {
    const std::lock_guard lock(m_mutex);
    if (m_scopes == 0 || m_keptBytes + length > kMostKeptBytes) return false;
    m_kept.emplace(length, mapping);
    m_keptBytes += length;
    return true;
  }

 private:
  std::mutex m_mutex;
  int32_t m_scopes = 0;
  std::multimap<size_t, void*> m_kept;
  size_t m_keptBytes = 0;
};

KeptMappings& keptMappings() {
  static KeptMappings kept;
  return kept;
}

// OpenCV's standard allocator (steps and sizes as it works them out), but for the memory of a
// large Mat: whole huge pages of an anonymous mapping. A mapping that fails falls back to
// OpenCV's own memory; the flag below tells deallocate which one a Mat has.
class HugePageAllocator final : public cv::MatAllocator {
 public:
  cv::UMatData* allocate(int dims, const int* sizes, int type, void* data0, size_t* step, cv::AccessFlag,
                         cv::UMatUsageFlags) const override {
    size_t total = CV_ELEM_SIZE(type);
    for (int i = dims - 1; i >= 0; --i) {
      if (step != nullptr) {
        if (data0 != nullptr && step[i] != cv::Mat::AUTO_STEP) {
          CV_Assert(total <= step[i]);
          total = step[i];
        } else {
          step[i] = total;
        }
      }
      total *= size_t(sizes[i]);
    }
    auto* u = new cv::UMatData(this);
    u->size = total;
    if (data0 != nullptr) {
      u->data = u->origdata = static_cast<uchar*>(data0);
      u->flags |= cv::UMatData::USER_ALLOCATED;
      return u;
    }
    void* mapped = total >= kHugePage ? mapHugePages(total) : nullptr;
    u->data = u->origdata = static_cast<uchar*>(mapped != nullptr ? mapped : cv::fastMalloc(total));
    if (mapped != nullptr) u->userdata = const_cast<size_t*>(&kMappedMark);
    return u;
  }

  bool allocate(cv::UMatData* u, cv::AccessFlag, cv::UMatUsageFlags) const override { return u != nullptr; }

  void deallocate(cv::UMatData* u) const override {
    if (u == nullptr) return;
    CV_Assert(u->urefcount == 0 && u->refcount == 0);
    if (!(u->flags & cv::UMatData::USER_ALLOCATED)) {
      if (u->userdata == &kMappedMark) {
        const size_t length = hugePagesFor(u->size);
        if (!keptMappings().keep(u->origdata, length)) munmap(u->origdata, length);
      } else {
        cv::fastFree(u->origdata);
      }
      u->origdata = nullptr;
    }
    delete u;
  }

 private:
  static void* mapHugePages(size_t bytes) {
    const size_t length = hugePagesFor(bytes);
    if (void* kept = keptMappings().take(length)) return kept;
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    // Hints: without huge pages the memory works as it is. Mapped before OpenCV writes it, which
    // it does whole, so that huge pages that come slowly are noticed and given up (page_memory.h).
    adviseHugePages(mapped, length);
    populate(mapped, bytes);
    return mapped;
  }

  static const size_t kMappedMark;  // its address marks the Mats whose memory is a mapping
};

const size_t HugePageAllocator::kMappedMark = 0;

}  // namespace

void useHugePagesForLargeMats() {
  static std::once_flag once;
  std::call_once(once, [] {
    static HugePageAllocator allocator;
    cv::Mat::setDefaultAllocator(&allocator);
  });
}

KeptMatMemory::KeptMatMemory() {
  useHugePagesForLargeMats();
  keptMappings().open();
}

KeptMatMemory::~KeptMatMemory() { keptMappings().close(); }

}  // namespace stereoprobe::rectify
