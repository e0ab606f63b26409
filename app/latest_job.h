#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace stereoprobe::app {

// One computation at a time on the thread pool, whose result is wanted only while it is the
// latest: starting another asks the running one to stop and drops its result. The work gets a
// stop flag to read often; whatever it throws is dropped with it (the result is then absent).
// The worker touches no widget: it computes from what it was given.
template <class Result>
class LatestJob {
 public:
  using Done = std::function<void(std::optional<Result>)>;
  using Work = std::function<Result(const std::atomic<bool>& stop)>;

  LatestJob(QObject* owner, Done done) : m_owner(owner), m_done(std::move(done)) {}
  LatestJob(const LatestJob&) = delete;
  LatestJob& operator=(const LatestJob&) = delete;
  // Stops every computation still running and waits for it: none outlives its owner.
  ~LatestJob() {
    cancel();
    for (const Running& running : m_running) running.watcher->waitForFinished();
  }

  void start(Work work) {
    cancel();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<std::optional<Result>>(m_owner);
    m_running.push_back({watcher, stop});
    m_current = watcher;
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_owner, [this, watcher] { finish(watcher); });
    watcher->setFuture(QtConcurrent::run([work = std::move(work), stop]() -> std::optional<Result> {
      try {
        return work(*stop);
      } catch (...) {
        return std::nullopt;
      }
    }));
  }

  // The running computation, if any, stops; its result is dropped.
  void cancel() {
    if (m_current == nullptr) return;
    for (const Running& running : m_running) {
      if (running.watcher == m_current) running.stop->store(true);
    }
    m_current = nullptr;
  }

  bool running() const { return m_current != nullptr; }
  // What to do with the result of the computations started from now on.
  void SetDone(Done done) { m_done = std::move(done); }

 private:
  struct Running {
    QFutureWatcher<std::optional<Result>>* watcher;
    std::shared_ptr<std::atomic<bool>> stop;
  };

  void finish(QFutureWatcher<std::optional<Result>>* watcher) {
    std::erase_if(m_running, [watcher](const Running& running) { return running.watcher == watcher; });
    watcher->deleteLater();
    if (watcher != m_current) return;
    m_current = nullptr;
    m_done(watcher->future().takeResult());
  }

  QObject* m_owner;
  Done m_done;
  QFutureWatcher<std::optional<Result>>* m_current = nullptr;
  std::vector<Running> m_running;
};

}  // namespace stereoprobe::app
