/*
 * Stores what the pages share and emits its signals after the new value is in place, so a slot
 * reading back sees it. A frame load touches the most: it resets the aim, advances the frame
 * count, and drops an ill-sized truth and the shown map before framesChanged.
 */
#include "app/study_state.h"

#include <cmath>

#include "core/shift_table.h"

namespace stereoprobe::app {

// The pair starts zero-filled at its start-up size, both aims on the top-left pixel (1, 240).
StudyState::StudyState() : m_pair(allocateZeroedPair()) {
  initialisePair(*m_pair);
  const FramePoint home{1, m_pair->FrameHeight};
  m_aims[0] = home;
  m_aims[1] = home;
}

void StudyState::setAim(Side side, FramePoint pixel) {
  m_aims[indexOf(side)] = pixel;
  emit aimed(side);
}

void StudyState::setRadius(int32_t radius) {
  const int32_t limited = effectiveRadius(radius);
  // Also ends the echo when a slot writes the radius into a control that calls back here.
  if (limited == m_radius) return;
  m_radius = limited;
  emit radiusChanged(m_radius);
}

void StudyState::frameLoaded(Side side, LoadedSize size, const QString& path) {
  // The pair must already hold the new size, since this and the truth check read it, not `size`.
  m_aims[indexOf(side)] = {1, m_pair->FrameHeight};
  m_loaded[indexOf(side)] = size;
  m_paths[indexOf(side)] = path;
  ++m_framesGeneration;
  if (m_truth && (m_truth->width != m_pair->FrameWidth || m_truth->height != m_pair->FrameHeight)) {
    setTruth(std::nullopt);
  }
  // Before the frames are announced, so that no observer of the load sees a map of the old ones.
  setShownMap(nullptr, m_framesGeneration);
  emit framesChanged(side);
}

void StudyState::setShownMap(std::shared_ptr<const engine::DisparityResult> map, uint64_t builtFromFrames) {
  // A stale map becomes null instead of being ignored, so one built at count 3 arriving at count 4
  // clears whatever is shown.
  if (builtFromFrames != m_framesGeneration) map = nullptr;
  if (map == m_shownMap) return;
  m_shownMap = std::move(map);
  emit shownMapChanged();
}

bool StudyState::sizesDiffer() const {
  const LoadedSize& left = m_loaded[0];
  const LoadedSize& right = m_loaded[1];
  return left.width > 0 && right.width > 0 && left != right;
}

QString StudyState::loadPairWhole(const QStringList& paths, const PairCheck& accept) {
  if (!m_pairLoader) return QStringLiteral("no window loads frames");
  return m_pairLoader(paths, accept);
}

void StudyState::setTruth(std::optional<engine::GroundTruth> truth) {
  m_truth = std::move(truth);
  ++m_truthGeneration;
  emit truthChanged();
}

void StudyState::setCalibration(std::optional<io::Calibration> calibration) {
  m_calibration = std::move(calibration);
  emit calibrationChanged();
}

float StudyState::truthAt(FramePoint pixel) const {
  if (!m_truth || pixel.x < 1 || pixel.y < 1 || pixel.x > m_truth->width || pixel.y > m_truth->height) {
    return NAN;
  }
  // Rows are stored from y = 1 up: at width 320, pixel (3, 2) reads index 1 * 320 + 2 = 322.
  return m_truth->disparity[static_cast<size_t>(pixel.y - 1) * m_truth->width + (pixel.x - 1)];
}

}  // namespace stereoprobe::app
