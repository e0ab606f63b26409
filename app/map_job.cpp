/*
 * Computes a map on a Qt Concurrent worker and delivers the outcome to a callback on the window's
 * thread. A start makes a watcher and a Flags block shared with the worker, which writes the
 * fraction there for a timer to poll and is stopped through the same block. Cancelling moves the
 * pair to m_dropped until its worker ends, so an old worker may still run beside a new one; finish
 * tells them apart by comparing the watcher with m_current.
 */
#include "app/map_job.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <new>

namespace stereoprobe::app {

namespace {

constexpr int kProgressPollMilliseconds = 40;  // the bar moves 25 times a second

}  // namespace

MapJob::MapJob(Progress progress, Finished finished)
    : m_progress(std::move(progress)), m_finished(std::move(finished)) {
  m_poll.setInterval(kProgressPollMilliseconds);
  connect(&m_poll, &QTimer::timeout, this, [this] {
    if (m_flags) m_progress(m_flags->fraction.load());
  });
}

MapJob::~MapJob() {
  cancel();
  waitForWorkers();
}

void MapJob::start(engine::StereoSnapshot frames, const engine::MatchParams& params,
                   const engine::Extras& extras, Painter painter, int32_t threads) {
  cancel();
  auto flags = std::make_shared<Flags>();
  auto owned = std::make_shared<const engine::StereoSnapshot>(std::move(frames));
  auto* watcher = new Watcher(this);
  // Connected before setFuture, so that a computation that ends at once is still noticed.
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] { finish(watcher); });
  m_current = watcher;
  m_flags = flags;
  // Nothing may escape the worker: the window's thread would meet it outside every handler.
  watcher->setFuture(QtConcurrent::run([flags, owned, params, extras, painter, threads] {
    Built built;
    try {
      built.outcome = engine::computeDisparity(
          *owned, params, extras, [&flags = *flags](double done) { flags.fraction.store(done); },
          &flags->stop, threads);
      if (const auto* map = std::get_if<engine::DisparityResult>(&built.outcome)) {
        built.picture = painter(*map);
      }
    } catch (const std::bad_alloc&) {
      // The painter may throw after the outcome was stored, so the whole value is reset and a
      // failure carries no map.
      built = Built{};
      built.failure = QCoreApplication::translate("MapJob", "не хватило памяти");
    } catch (const std::exception& error) {
      built = Built{};
      built.failure = QString::fromLocal8Bit(error.what());
    }
    return built;
  }));
  m_progress(0.0);
  m_poll.start();
}

bool MapJob::cancel() {
  if (m_current == nullptr) return false;
  m_flags->stop.store(true);
  m_dropped.emplace_back(m_current, std::move(m_flags));
  m_current = nullptr;
  m_poll.stop();
  return true;
}

void MapJob::finish(Watcher* watcher) {
  watcher->deleteLater();
  if (watcher != m_current) {
    std::erase_if(m_dropped, [watcher](const auto& dropped) { return dropped.first == watcher; });
    return;
  }
  // The job is made idle before the callback runs, so a callback that calls start does not cancel
  // a computation that has already ended.
  m_current = nullptr;
  m_flags.reset();
  m_poll.stop();
  m_finished(watcher->future().takeResult());
}

// Does not ask the workers to stop: the current one is waited out in full unless cancel came
// first, as in the destructor.
void MapJob::waitForWorkers() {
  for (const auto& dropped : m_dropped) dropped.first->waitForFinished();
  if (m_current != nullptr) m_current->waitForFinished();
}

}  // namespace stereoprobe::app
