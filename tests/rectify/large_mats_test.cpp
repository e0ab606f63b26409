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

// Within a KeptMatMemory a released Mat's memory serves the next Mat of its size (SIFT's second
// frame asks for the first one's pyramid again); a Mat of another size gets memory of its own;
// when the scope ends the kept memory goes back, and a Mat made inside it that is still in use
// keeps what it holds.
TEST(LargeMats, KeptWhileAScopeLivesAndGivenBackAtItsEnd) {
  if (testing::underAddressSanitizer()) GTEST_SKIP() << "memory figures are meaningless under the sanitizers";
  const int64_t before = testing::residentBytes();
  cv::Mat survivor;
  {
    const KeptMatMemory kept;
    const uchar* first = nullptr;
    {
      cv::Mat m(1110, 1282, CV_32FC1);
      m.setTo(1.0f);
      first = m.data;
    }
    const int64_t keptResident = testing::residentBytes();
    EXPECT_GT(keptResident - before, int64_t{5} << 20);  // m's 5.4 MiB were kept, not given back
    cv::Mat again(1110, 1282, CV_32FC1);
    EXPECT_EQ(first, again.data);
    again.setTo(2.0f);
    EXPECT_LT(testing::residentBytes() - keptResident, int64_t{1} << 20);
    EXPECT_EQ(2.0f, again.at<float>(1109, 1281));

    cv::Mat other(2048, 2048, CV_32FC1);
    EXPECT_NE(first, other.data);

    survivor = cv::Mat(1024, 2048, CV_32FC1, cv::Scalar(3.0f));
    for (int k = 0; k < 16; ++k) cv::Mat(1024, 2048, CV_32FC1).setTo(float(k));
  }
  EXPECT_EQ(3.0f, survivor.at<float>(1023, 2047));
  EXPECT_LT(testing::residentBytes() - before, int64_t{24} << 20);  // the survivor's 8 MiB and change
  survivor.release();
  EXPECT_LT(testing::residentBytes() - before, int64_t{12} << 20);
}

}  // namespace
}  // namespace stereoprobe::rectify
