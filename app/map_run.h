#pragma once

#include <QImage>
#include <QtGlobal>
#include <cstdint>

#include "engine/disparity.h"
#include "engine/regions.h"

namespace stereoprobe::app {

// One finished build of the whole map, with what it was made from: shown, compared in the runs
// table and saved from here, never from a second copy.
struct MapRun {
  int number = 0;                // counted from 1 in this window
  engine::MatchParams params;    // the method it was built with, radius included
  uint64_t frames = 0;           // StudyState::framesGeneration() of the frames it was built from
  qint64 milliseconds = 0;       // from the click to the map
  engine::DisparityResult map;   // with d*, C(d*), the peak ratio and the costs the regions read
  QImage picture;                // the map in colour over its range, drawn by the worker
  engine::FrameSums left;        // B + G + R of the left frame it was built from
};

}  // namespace stereoprobe::app
