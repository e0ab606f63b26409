// When the system gives no more threads, a computation carries on with the threads it has and
// gives the same map; it used to unwind with threads still running, which ends the process.
// The refusal is brought about by standing in for pthread_create in this test program alone
// (its own executable); sanitizers intercept pthread_create themselves, so under them the test
// is skipped.

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <gtest/gtest.h>
#include <variant>

#include "engine/disparity.h"
#include "engine/pair_view.h"
#include "engine_fixtures.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define STEREOPROBE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define STEREOPROBE_SANITIZED 1
#endif
#endif

namespace {

std::atomic<bool> g_refuseThreads{false};
std::atomic<int> g_refusals{0};  // threads the stand-in refused

}  // namespace

#ifndef STEREOPROBE_SANITIZED
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*),
                              void* argument) {
  using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  if (g_refuseThreads.load()) {
    ++g_refusals;
    return EAGAIN;
  }
  return real(thread, attributes, start, argument);
}
#endif

namespace stereoprobe::engine {
namespace {

class ThreadRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef STEREOPROBE_SANITIZED
    GTEST_SKIP() << "the sanitizers stand in for pthread_create themselves";
#endif
  }
  void TearDown() override { g_refuseThreads = false; }
};

TEST_F(ThreadRefusal, EveryMethodGivesTheMapOfOneThreadWhenNoThreadCanBeStarted) {
  const PairPtr pair = testing::randomDotPair(48, 32, 2, 4);
  const StereoSnapshot frames = StereoSnapshot::take(sampleViewOf(*pair, Side::Left), sampleViewOf(*pair, Side::Right));
  struct Case {
    const char* name;
    MatchParams params;
  } kCases[] = {
      {"sad box", MatchParams{.radius = 2, .maxDisparity = 7}},
      {"census sgm8", MatchParams{.radius = 0, .maxDisparity = 7}},
  };
  kCases[1].params.cost = CostKind::Census;
  kCases[1].params.aggregation = Aggregation::Sgm8;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Outcome alone = computeDisparity(frames, c.params, {}, {}, nullptr, 1);
    ASSERT_TRUE(std::holds_alternative<DisparityResult>(alone));
    g_refusals = 0;
    g_refuseThreads = true;

    const Outcome refused = computeDisparity(frames, c.params, {}, {}, nullptr, 4);

    g_refuseThreads = false;
    EXPECT_GT(g_refusals.load(), 0) << "no thread was asked for, so none was refused";
    ASSERT_TRUE(std::holds_alternative<DisparityResult>(refused));
    EXPECT_EQ(std::get<DisparityResult>(alone).disparity, std::get<DisparityResult>(refused).disparity);
  }
}

}  // namespace
}  // namespace stereoprobe::engine
