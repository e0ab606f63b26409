// OpenCV's Mats on huge pages: they hold what is written, views and copies of them work, and
// their memory goes back to the system when the last one is released.
#include "rectify/large_mats.h"

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include "tests/support/resident_memory.h"

namespace stereoprobe::rectify {
namespace {

TEST(LargeMats, HoldWhatIsWrittenInViewsAndCopiesOfEverySize) {
  useHugePagesForLargeMats();
  struct Case {
    const char* name;
    int rows;
    int cols;
  } const kCases[] = {{"small: OpenCV's own memory", 10, 10}, {"one huge page and a little", 1025, 512},
                      {"several huge pages", 1110, 1282}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);

    cv::Mat m(c.rows, c.cols, CV_32FC1);
    m.forEach<float>([](float& v, const int* at) { v = float(at[0] * 3 + at[1]); });
    const cv::Mat view = m(cv::Rect(1, 2, c.cols - 2, c.rows - 3));
    const cv::Mat copy = view.clone();

    EXPECT_EQ(float((c.rows - 1) * 3 + c.cols - 1), m.at<float>(c.rows - 1, c.cols - 1));
    EXPECT_EQ(float(2 * 3 + 1), view.at<float>(0, 0));
    EXPECT_EQ(0, cv::norm(view, copy, cv::NORM_INF));
  }
}

// 64 Mats of 8 MiB made, written and released one after the other: the resident memory stays
// near one Mat's, as it would if each mapping were not given back.
TEST(LargeMats, GiveTheirMemoryBackWhenReleased) {
  if (testing::underAddressSanitizer()) GTEST_SKIP() << "memory figures are meaningless under the sanitizers";
  useHugePagesForLargeMats();
  const int64_t before = testing::residentBytes();

  for (int k = 0; k < 64; ++k) {
    cv::Mat m(1024, 2048, CV_32FC1);
    m.setTo(float(k));
  }

  EXPECT_LT(testing::residentBytes() - before, int64_t{64} << 20);
}

}  // namespace
}  // namespace stereoprobe::rectify
