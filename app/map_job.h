#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "engine/disparity.h"
#include "engine/snapshot.h"

namespace stereoprobe::app {

// One computation of the whole map on a worker thread. The worker owns its snapshot of the
// frames and its parameters, checks a stop flag, and hands the outcome back as a value to the
// window's thread; it touches no widget. Progress is read by the window's thread from an atomic
// the worker writes, at the pace of a timer, so a fast engine cannot flood the event loop.
class MapJob : public QObject {
  Q_OBJECT

 public:
  using Finished = std::function<void(engine::Outcome outcome)>;
  using Progress = std::function<void(double fraction)>;

  MapJob(Progress progress, Finished finished);
  // A running computation is asked to stop; its outcome is dropped.
  ~MapJob() override;

  // Starts a computation; one already running is cancelled first and its outcome dropped.
  void start(engine::StereoSnapshot frames, const engine::MatchParams& params,
             const engine::Extras& extras, int32_t threads = 0);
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
  using Watcher = QFutureWatcher<engine::Outcome>;

  void finish(Watcher* watcher);

  Progress m_progress;
  Finished m_finished;
  Watcher* m_current = nullptr;  // the computation whose outcome is wanted; null when idle
  std::shared_ptr<Flags> m_flags;  // the current computation's
  std::vector<std::pair<Watcher*, std::shared_ptr<Flags>>> m_dropped;  // cancelled, still running
  QTimer m_poll;
};

}  // namespace stereoprobe::app
