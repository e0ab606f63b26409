#pragma once

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace stereoprobe::app {

// One computation at a time on the thread pool, whose outcome is wanted only while it is the
// latest: starting another, or cancelling, asks the running one to stop and drops its outcome.
// The work gets a stop flag to read often and a fraction to write as it goes, which the window's
// thread reads at the pace of a timer (a fast engine cannot flood the event loop). Nothing
// escapes the worker: a failure there (out of memory, any exception) is an outcome with its
// reason. The worker touches no widget: it computes from what it was given. The destructor
// stops every computation still running and waits for it, so none outlives its owner.
template <class Result>
class WorkerJob {
 public:
  struct Outcome {
    std::optional<Result> result;  // none when the worker failed
    QString failure;               // why; empty with a result
  };
  using Done = std::function<void(Outcome outcome)>;
  using Progress = std::function<void(double fraction)>;
  using Work = std::function<Result(const std::atomic<bool>& stop, std::atomic<double>& fraction)>;

  WorkerJob(QObject* owner, Done done, Progress progress = {})
      : m_owner(owner), m_done(std::move(done)), m_progress(std::move(progress)) {
    m_poll.setInterval(kProgressPollMilliseconds);
    QObject::connect(&m_poll, &QTimer::timeout, m_owner, [this] {
      if (m_currentFlags && m_progress) m_progress(m_currentFlags->fraction.load());
    });
  }
  WorkerJob(const WorkerJob&) = delete;
  WorkerJob& operator=(const WorkerJob&) = delete;
  ~WorkerJob() {
    cancel();
    waitForWorkers();
  }

  void start(Work work) {
    cancel();
    auto flags = std::make_shared<Flags>();
    auto* watcher = new Watcher(m_owner);
    m_running.push_back({watcher, flags});
    m_current = watcher;
    m_currentFlags = flags;
    QObject::connect(watcher, &QFutureWatcherBase::finished, m_owner, [this, watcher] { finish(watcher); });
    watcher->setFuture(QtConcurrent::run([work = std::move(work), flags]() -> Outcome {
      try {
        return {work(flags->stop, flags->fraction), {}};
      } catch (const std::bad_alloc&) {
        return {std::nullopt, QCoreApplication::translate("WorkerJob", "не хватило памяти")};
      } catch (const std::exception& error) {
        return {std::nullopt, QString::fromLocal8Bit(error.what())};
      } catch (...) {
        return {std::nullopt, QCoreApplication::translate("WorkerJob", "неизвестный сбой")};
      }
    }));
    if (m_progress) {
      m_progress(0.0);
      m_poll.start();
    }
  }

  // Asks the running computation to stop and drops its outcome: `done` is not called for it.
  // Returns whether one was running.
  bool cancel() {
    if (m_current == nullptr) return false;
    m_currentFlags->stop.store(true);
    m_current = nullptr;
    m_currentFlags.reset();
    m_poll.stop();
    return true;
  }

  bool running() const { return m_current != nullptr; }
  // What to do with the outcome of the computations started from now on.
  void setDone(Done done) { m_done = std::move(done); }
  // Blocks until no worker of this job runs any more.
  void waitForWorkers() {
    for (const Running& running : m_running) running.watcher->waitForFinished();
  }

 private:
  static constexpr int kProgressPollMilliseconds = 40;  // a bar moves 25 times a second

  // What the worker shares with the window's thread; it outlives whichever side goes first.
  struct Flags {
    std::atomic<bool> stop{false};
    std::atomic<double> fraction{0.0};
  };
  using Watcher = QFutureWatcher<Outcome>;
  struct Running {
    Watcher* watcher;
    std::shared_ptr<Flags> flags;
  };

  void finish(Watcher* watcher) {
    const bool wanted = watcher == m_current;
    if (wanted) {
      m_current = nullptr;
      m_currentFlags.reset();
      m_poll.stop();
    }
    Outcome outcome = watcher->future().takeResult();
    watcher->deleteLater();
    std::erase_if(m_running, [watcher](const Running& running) { return running.watcher == watcher; });
    if (wanted) m_done(std::move(outcome));
  }

  QObject* m_owner;
  Done m_done;
  Progress m_progress;
  std::vector<Running> m_running;  // every computation still running, the wanted one among them
  Watcher* m_current = nullptr;    // the one whose outcome is wanted; null when idle
  std::shared_ptr<Flags> m_currentFlags;
  QTimer m_poll;
};

}  // namespace stereoprobe::app
