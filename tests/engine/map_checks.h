/*
 * Each call to computed snapshots the pair afresh and turns an engine refusal into a test failure,
 * so callers get a plain result to hand to expectSameResult, which checks sizes before contents.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "engine/disparity.h"
#include "engine/snapshot.h"
#include "tests/engine/engine_fixtures.h"

// Running the engine's map on a pair and comparing two maps, for the map tests of every cost.
namespace stereoprobe::testing {

inline engine::StereoSnapshot snapshotOf(const TStereoPair& pair) {
  return engine::StereoSnapshot::take(engine::sampleViewOf(pair, Side::Left),
                                      engine::sampleViewOf(pair, Side::Right));
}

inline engine::DisparityResult computed(const TStereoPair& pair, const engine::MatchParams& params,
                                        const engine::Extras& extras, int32_t threads) {
  const engine::Outcome outcome =
      engine::computeDisparity(snapshotOf(pair), params, extras, {}, nullptr, threads);
  if (const auto* error = std::get_if<engine::EngineError>(&outcome)) {
    // ADD_FAILURE does not stop the test or throw, so a value-initialised result goes back and the
    // caller carries on.
    ADD_FAILURE() << "engine refused: " << error->reason;
    return {};
  }
  return std::get<engine::DisparityResult>(outcome);
}

inline void expectSameResult(const engine::DisparityResult& expected,
                             const engine::DisparityResult& actual) {
  // A size mismatch ends the comparison here, since width turns an index into a position in
  // failure messages: index 7 at width 3 reads X 2 Y 3.
  ASSERT_EQ(expected.width, actual.width);
  ASSERT_EQ(expected.height, actual.height);
  expectSameFloats(expected.disparity, actual.disparity, expected.width);
  EXPECT_EQ(expected.winnerCost, actual.winnerCost);
  // Ratios can be NaN, which vector equality would report as different.
  expectSameFloats(expected.peakRatio, actual.peakRatio, expected.width);
  EXPECT_EQ(expected.rightWinner, actual.rightWinner);
  EXPECT_EQ(expected.winner, actual.winner);
  EXPECT_EQ(expected.rivalCost, actual.rivalCost);
  EXPECT_EQ(expected.minusCost, actual.minusCost);
  EXPECT_EQ(expected.plusCost, actual.plusCost);
  EXPECT_EQ(expected.curvature, actual.curvature);
}

}  // namespace stereoprobe::testing
