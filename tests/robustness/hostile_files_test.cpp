// Every hostile file through the core reader: the exact verdict; for an accepted frame its
// samples and nothing written outside it; for every refusal a pair left exactly as it was.
#include <gtest/gtest.h>

#include <string>

#include "core/frame_reader.h"
#include "core/stereo_pair.h"
#include "tests/robustness/hostile_cases.h"

namespace stereoprobe::testing {
namespace {

// A value of every sample that no file can give (files give 0..255, or -1 past their end), so
// any sample a refusal wrote shows.
int32_t sentinel(Side side, int32_t x, int32_t y, int32_t c) {
  return 1000 + (x * 31 + y * 17 + c * 7 + static_cast<int>(side) * 3) % 4096;
}

void fillSentinels(TStereoPair& pair) {
  for (const Side side : {Side::Left, Side::Right}) {
    FrameSamples& samples = samplesOf(pair, side);
    for (int32_t x = 0; x < kMaxFrameWidth; ++x) {
      for (int32_t y = 0; y < kMaxFrameHeight; ++y) {
        for (int32_t c = 0; c < kChannels; ++c) samples[x][y][c] = sentinel(side, x, y, c);
      }
    }
  }
}

void restoreSentinels(TStereoPair& pair, Side side, int32_t width, int32_t height) {
  FrameSamples& samples = samplesOf(pair, side);
  for (int32_t x = 0; x < width; ++x) {
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t c = 0; c < kChannels; ++c) samples[x][y][c] = sentinel(side, x, y, c);
    }
  }
}

// "" when every sample of both sides still holds its sentinel, else the first one that does not.
std::string firstChangedSample(const TStereoPair& pair) {
  for (const Side side : {Side::Left, Side::Right}) {
    const FrameSamples& samples = samplesOf(pair, side);
    for (int32_t x = 0; x < kMaxFrameWidth; ++x) {
      for (int32_t y = 0; y < kMaxFrameHeight; ++y) {
        for (int32_t c = 0; c < kChannels; ++c) {
          if (samples[x][y][c] != sentinel(side, x, y, c)) {
            return (side == Side::Left ? "left[" : "right[") + std::to_string(x) + "][" +
                   std::to_string(y) + "][" + std::to_string(c) + "]";
          }
        }
      }
    }
  }
  return {};
}

void expectPicture(const TStereoPair& pair, Side side, const samples::Image& picture) {
  const FrameSamples& samples = samplesOf(pair, side);
  int32_t wrong = 0;
  for (int32_t x = 0; x < picture.width(); ++x) {
    for (int32_t y = 0; y < picture.height(); ++y) {
      const samples::Rgb& pixel = picture.at(x, y);
      wrong += samples[x][y][0] != pixel.blue;
      wrong += samples[x][y][1] != pixel.green;
      wrong += samples[x][y][2] != pixel.red;
    }
  }
  EXPECT_EQ(0, wrong);
}

TEST(HostileFiles, CoreReaderGivesTheExactVerdictAndRefusalsLeaveThePairAsItWas) {
  const TempDir folder;
  const std::vector<HostileCase> cases = writeHostileFiles(folder);
  PairPtr pair = allocateZeroedPair();
  initialisePair(*pair);
  fillSentinels(*pair);

  int index = 0;
  for (const HostileCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    const Side side = index++ % 2 == 0 ? Side::Left : Side::Right;
    pair->FrameWidth = 320;
    pair->FrameHeight = 240;

    const FrameVerdict verdict = loadFrame(hostile.path, *pair, side);

    EXPECT_EQ(hostile.status, verdict.status);
    EXPECT_EQ(hostile.width, verdict.width);
    EXPECT_EQ(hostile.height, verdict.height);
    EXPECT_EQ(hostile.reason, verdict.reason);
    EXPECT_EQ(1.0f, pair->LeftScale);
    EXPECT_EQ(1.0f, pair->RightScale);
    if (hostile.status != LoadStatus::Accepted) {
      EXPECT_EQ(320, pair->FrameWidth);
      EXPECT_EQ(240, pair->FrameHeight);
      EXPECT_EQ("", firstChangedSample(*pair));
      continue;
    }
    EXPECT_EQ(hostile.width, pair->FrameWidth);
    EXPECT_EQ(hostile.height, pair->FrameHeight);
    expectPicture(*pair, side, *hostile.picture);
    restoreSentinels(*pair, side, hostile.width, hostile.height);
    EXPECT_EQ("", firstChangedSample(*pair)) << "written outside the frame";
  }
}

}  // namespace
}  // namespace stereoprobe::testing
