#include "rectify/matches.h"

#include <gtest/gtest.h>

#include <opencv2/features2d.hpp>

#include <utility>
#include <vector>

namespace stereoprobe::rectify {
namespace {

// The rule read literally, as OpenCV's brute-force matcher asked both ways gives it: each left
// row's two nearest right rows (ratio test at 0.75), and each right row's nearest left row.
std::vector<std::pair<int, int>> literalMutualMatches(const cv::Mat& left, const cv::Mat& right) {
  std::vector<std::pair<int, int>> pairs;
  if (left.rows < 1 || right.rows < 2) return pairs;
  const cv::BFMatcher matcher(cv::NORM_L2);
  std::vector<std::vector<cv::DMatch>> forward;
  std::vector<std::vector<cv::DMatch>> backward;
  matcher.knnMatch(left, right, forward, 2);
  matcher.knnMatch(right, left, backward, 1);
  for (const std::vector<cv::DMatch>& nearest : forward) {
    if (!(nearest[0].distance < 0.75f * nearest[1].distance)) continue;
    if (backward[size_t(nearest[0].trainIdx)][0].trainIdx != nearest[0].queryIdx) continue;
    pairs.emplace_back(nearest[0].queryIdx, nearest[0].trainIdx);
  }
  return pairs;
}

// Right rows near some left rows (so that many pass the ratio test), with repeated rows on
// either side where `repeats` asks for ties.
std::pair<cv::Mat, cv::Mat> descriptors(int leftRows, int rightRows, bool repeats, uint64_t seed) {
  cv::RNG random(seed);
  cv::Mat left(leftRows, 128, CV_32F);
  random.fill(left, cv::RNG::UNIFORM, 0, 40);
  cv::Mat right(rightRows, 128, CV_32F);
  random.fill(right, cv::RNG::UNIFORM, 0, 40);
  for (int j = 0; j < rightRows; j += 2) {
    cv::Mat noise(1, 128, CV_32F);
    random.fill(noise, cv::RNG::NORMAL, 0, 2);
    right.row(j) = left.row((j / 2) % leftRows) + noise;
  }
  if (repeats) {
    for (int j = 3; j < rightRows; j += 5) right.row(j - 1).copyTo(right.row(j));
    for (int i = 4; i < leftRows; i += 6) left.row(i - 3).copyTo(left.row(i));
  }
  return {left, right};
}

TEST(MutualMatches, GivesTheBruteForceMatchersPairsTiesIncluded) {
  struct Case {
    const char* name;
    int leftRows, rightRows;
    bool repeats;
  } const kCases[] = {
      {"a few", 9, 12, false},
      {"over several blocks of rows", 700, 300, false},
      {"repeated rows on both sides", 260, 180, true},
      {"one left row", 1, 5, false},
      {"one right row: no second neighbour", 6, 1, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto [left, right] = descriptors(c.leftRows, c.rightRows, c.repeats, 11);
    const std::vector<std::pair<int, int>> expected = literalMutualMatches(left, right);
    EXPECT_EQ(expected, mutualMatches(left, right));
    if (c.rightRows >= 12) {
      EXPECT_FALSE(expected.empty());  // the case tests something
    }
  }
}

}  // namespace
}  // namespace stereoprobe::rectify
