#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/stereo_pair.h"
#include "core/view_geometry.h"
#include "engine/disparity.h"
#include "engine/scores.h"
#include "io/calibration.h"

#include <QString>
#include <QStringList>

namespace stereoprobe::app {

// What every page studies: the pair, the two aims, the radius and the ground truth of the pair.
// It is the one owner of them; pages observe its signals and ask it to change, and none reads
// another page's controls. It knows nothing of any page.
class StudyState : public QObject {
  Q_OBJECT

 public:
  // The size of the frame a side loaded last: 0 x 0 before its first load.
  struct LoadedSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const LoadedSize&, const LoadedSize&) = default;
  };

  StudyState();

  // The pair's samples, size and scales. The first page's loads and zooms write it; a load is
  // announced with frameLoaded.
  TStereoPair& pair() { return *m_pair; }
  const TStereoPair& pair() const { return *m_pair; }

  FramePoint aim(Side side) const { return m_aims[indexOf(side)]; }
  // Aims a side at a frame pixel. Announced every time, also when the pixel stays the same:
  // aiming again at the same pixel brings its view back to it, as a click does.
  void setAim(Side side, FramePoint pixel);

  // The radius of the window, 0..10 (the first page's spin edit may hold a typed value beyond
  // it for a moment; the study uses the value brought into 0..10). Announced on a change only.
  int32_t radius() const { return m_radius; }
  void setRadius(int32_t radius);

  // After a load has written a side's samples into the pair: that side's aim goes back to its
  // start (1, frame height), as the load shows it, and the side's loaded size is recorded.
  void frameLoaded(Side side, LoadedSize size, const QString& path = {});
  // Counts the loads of a frame, from 0 before the first: a result made when it had a value was
  // made from the frames shown for as long as it keeps it.
  uint64_t framesGeneration() const { return m_framesGeneration; }
  // Counts the truths set (none included): scores and regions made from the truth of one count
  // are the truth's now.
  uint64_t truthGeneration() const { return m_truthGeneration; }

  // Both frames of a pair at once, as the load buttons would load them, but whole or not at all:
  // both are read and decoded, must be of one size, and `accept` (given that size) may refuse
  // them with a reason before anything changes. "" once both are loaded; otherwise why not, and
  // the state is as it was. Whoever shows the frames (the first page) does the loading.
  using PairCheck = std::function<QString(int32_t width, int32_t height)>;
  using PairLoader = std::function<QString(const QStringList& paths, const PairCheck& accept)>;
  void setPairLoader(PairLoader loader) { m_pairLoader = std::move(loader); }
  QString loadPairWhole(const QStringList& paths, const PairCheck& accept);
  // The file a side loaded last; "" before its first load.
  QString framePath(Side side) const { return m_paths[indexOf(side)]; }
  LoadedSize loadedSize(Side side) const { return m_loaded[indexOf(side)]; }
  // Both sides are loaded and their frames differ in size: the pair's one shared size then
  // bounds the smaller frame wrongly for any whole-frame computation.
  bool sizesDiffer() const;

  // A ground truth of the pair's size, or none. A load of a frame of another size drops it.
  const std::optional<engine::GroundTruth>& truth() const { return m_truth; }
  void setTruth(std::optional<engine::GroundTruth> truth);
  // The truth at a frame pixel; NaN where none is loaded or the pixel lies outside it.
  float truthAt(FramePoint pixel) const;

  // The cameras of the pair (from a scene's calib.txt or one beside the left frame), or none.
  const std::optional<io::Calibration>& calibration() const { return m_calibration; }
  void setCalibration(std::optional<io::Calibration> calibration);

  // The map the page "Диспаратность" shows, when it was built from the frames now loaded; none
  // before the first build and from the next load of a frame on. A map of other frames
  // (framesGeneration() was another when it was built) is not shown to other pages.
  const std::shared_ptr<const engine::DisparityResult>& shownMap() const { return m_shownMap; }
  void setShownMap(std::shared_ptr<const engine::DisparityResult> map, uint64_t builtFromFrames);

  // Asks whoever loads frames to load these, the left and then the right one, as the load
  // buttons would; and whoever opens scenes to open this folder.
  void requestFrames(const QStringList& paths) { emit framesRequested(paths); }
  void requestScene(const QString& folder) { emit sceneRequested(folder); }

 signals:
  void aimed(stereoprobe::Side side);
  void radiusChanged(int32_t radius);
  void framesChanged(stereoprobe::Side side);
  void truthChanged();
  void calibrationChanged();
  void shownMapChanged();
  void framesRequested(const QStringList& paths);
  void sceneRequested(const QString& folder);

 private:
  static int indexOf(Side side) { return side == Side::Left ? 0 : 1; }

  PairPtr m_pair;
  FramePoint m_aims[2];
  LoadedSize m_loaded[2];
  int32_t m_radius = 0;
  std::optional<engine::GroundTruth> m_truth;
  std::optional<io::Calibration> m_calibration;
  QString m_paths[2];
  std::shared_ptr<const engine::DisparityResult> m_shownMap;
  uint64_t m_framesGeneration = 0;
  uint64_t m_truthGeneration = 0;
  PairLoader m_pairLoader;
};

}  // namespace stereoprobe::app
