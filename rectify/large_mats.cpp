#include "rectify/large_mats.h"

#include <opencv2/core.hpp>

#include <sys/mman.h>

#include <mutex>

namespace stereoprobe::rectify {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t hugePagesFor(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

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
        munmap(u->origdata, hugePagesFor(u->size));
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
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    madvise(mapped, length, MADV_HUGEPAGE);  // a hint: without huge pages the memory works as it is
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

}  // namespace stereoprobe::rectify
