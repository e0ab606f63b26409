#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "engine/disparity.h"
#include "engine/snapshot.h"

namespace stereoprobe::app {

// One computation of the whole map on a worker thread. The worker owns its snapshot of the
// frames and its parameters, checks a stop flag, draws the map's picture (a QImage, no widget)
// and hands both back as values to the window's thread, which only shows them. Progress is read by the window's thread from an atomic
// the worker writes, at the pace of a timer, so a fast engine cannot flood the event loop.
class MapJob : public QObject {
  Q_OBJECT

 public:
  // What a finished computation gives: the engine's outcome, and the picture of a map; or,
  // when the worker failed (out of memory), why, and no outcome to use.
  struct Built {
    engine::Outcome outcome;
    QImage picture;   // null unless a map was made
    QString failure;  // empty unless the worker failed
  };
  using Finished = std::function<void(Built built)>;
  using Progress = std::function<void(double fraction)>;
  // Draws a map; runs on the worker thread, so it may touch no widget.
  using Painter = std::function<QImage(const engine::DisparityResult& map)>;

  MapJob(Progress progress, Finished finished);
  // A running computation is asked to stop; its outcome is dropped.
  ~MapJob() override;

  // Starts a computation; one already running is cancelled first and its outcome dropped.
  void start(engine::StereoSnapshot frames, const engine::MatchParams& params,
             const engine::Extras& extras, Painter painter, int32_t threads = 0);
  // Asks the running computation to stop and drops its outcome: `finished` is not called for it.
  // Returns whether one was running.
  bool cancel();
  bool running() const { return m_current != nullptr; }
  // Blocks until no worker of this job runs any more (used when the window goes).
  void waitForWorkers();

 private:
  // What the worker shares with the window's thread; it outlives whichever side goes first.
  struct Flags {
    std::atomic<bool> stop{false};
    std::atomic<double> fraction{0.0};  // 0..1, as the engine reports it
  };
  using Watcher = QFutureWatcher<Built>;

  void finish(Watcher* watcher);

  Progress m_progress;
  Finished m_finished;
  Watcher* m_current = nullptr;  // the computation whose outcome is wanted; null when idle
  std::shared_ptr<Flags> m_flags;  // the current computation's
  std::vector<std::pair<Watcher*, std::shared_ptr<Flags>>> m_dropped;  // cancelled, still running
  QTimer m_poll;
};

}  // namespace stereoprobe::app
