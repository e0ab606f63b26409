#include "python/interrupt_watch.h"

#include <fcntl.h>
#include <pthread.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <pybind11/pybind11.h>

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace stereoprobe::python {

namespace py = pybind11;

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }

 private:
  int m_fd;
};

// Our pipe as Python's wakeup fd while it lives, when none is set (or an event loop's is, which
// comes back afterwards); nothing on a thread other than the main one, where signal.set_wakeup_fd
// is refused.
class WakeupPipe {
 public:
  WakeupPipe() {
    const py::object threading = py::module_::import("threading");
    if (!threading.attr("main_thread")().is(threading.attr("current_thread")())) return;
    int ends[2];
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
    m_read = std::make_unique<FileDescriptor>(ends[0]);
    m_write = std::make_unique<FileDescriptor>(ends[1]);
    m_signal = py::module_::import("signal");
    m_previous = m_signal.attr("set_wakeup_fd")(ends[1]).cast<int>();
    if (m_previous == -1) return;
    // Someone else's: theirs stays, and the wait polls.
    restorePrevious();
    m_read.reset();
    m_write.reset();
  }
  WakeupPipe(const WakeupPipe&) = delete;
  WakeupPipe& operator=(const WakeupPipe&) = delete;
  ~WakeupPipe() {
    if (!m_write) return;
    try {
      m_signal.attr("set_wakeup_fd")(-1);
    } catch (const py::error_already_set&) {
      // The interpreter is going away: nothing is left to restore.
    }
  }

  // -1 without a pipe.
  int readEnd() const { return m_read ? m_read->get() : -1; }

  void drain() const {
    char bytes[64];
    while (::read(readEnd(), bytes, sizeof bytes) > 0) {
    }
  }

 private:
  // Python cannot tell how the previous owner wanted a full pipe reported; asyncio, the usual
  // one, asks for no warning.
  void restorePrevious() { m_signal.attr("set_wakeup_fd")(m_previous, py::arg("warn_on_full_buffer") = false); }

  std::unique_ptr<FileDescriptor> m_read;
  std::unique_ptr<FileDescriptor> m_write;
  py::object m_signal;
  int m_previous = -1;
};

using Work = std::function<void()>;

// A thread that outlives the call and waits for the next one. A thread made per call starts with
// no malloc arena of its own: glibc gives it one whose pages are faulted in afresh on every call,
// some 10 % of the plain rule's time on a 1282 x 1110 map; a kept thread reuses its warm arena as
// the caller's own thread would. It signals an eventfd when a job ends.
class Worker {
 public:
  Worker() : m_done(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_done.get() < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    m_thread = std::thread([this] { serve(); });
    m_thread.detach();  // kept to the process's end, when it dies blocked on its condition
  }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  int doneFd() const { return m_done.get(); }

  void start(Work work) {
    {
      const std::lock_guard lock(m_mutex);
      m_work = std::move(work);
    }
    m_wake.notify_one();
  }

  // After doneFd() became readable: the job's exception, if it threw one.
  void finish() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(m_done.get(), &count, sizeof count);
    std::exception_ptr failure;
    {
      const std::lock_guard lock(m_mutex);
      failure = std::exchange(m_failure, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  void serve() {
    while (true) {
      Work work;
      {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return bool(m_work); });
        work = std::exchange(m_work, nullptr);
      }
      std::exception_ptr failure;
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      {
        const std::lock_guard lock(m_mutex);
        m_failure = std::move(failure);
      }
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(m_done.get(), &one, sizeof one);
    }
  }

  FileDescriptor m_done;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  Work m_work;
  std::exception_ptr m_failure;
  std::thread m_thread;
};

// The idle workers; a call takes one (or makes one when all are busy, as with calls from several
// Python threads at once) and gives it back. Never destroyed: its threads live to the process's
// end. A child made by fork() has none of the parent's threads, so it forgets the idle ones.
class Workers {
 public:
  static Workers& instance() {
    static Workers* const workers = [] {
      auto* made = new Workers;
      ::pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                       [] {
                         instance().m_idle.clear();  // leaked: their threads are gone
                         instance().m_mutex.unlock();
                       });
      return made;
    }();
    return *workers;
  }

  Worker* take() {
    {
      const std::lock_guard lock(m_mutex);
      if (!m_idle.empty()) {
        Worker* worker = m_idle.back();
        m_idle.pop_back();
        return worker;
      }
    }
    return new Worker;
  }

  void giveBack(Worker* worker) {
    const std::lock_guard lock(m_mutex);
    m_idle.push_back(worker);
  }

 private:
  std::mutex m_mutex;
  std::vector<Worker*> m_idle;
};

// Waits without the GIL until the work ends; a signal whose handler raises sets the stop flag
// and gives the exception, and the wait goes on for the work alone.
std::optional<py::error_already_set> waitFor(const Worker& worker, const WakeupPipe& wakeup,
                                             std::atomic<bool>& stop) {
  std::optional<py::error_already_set> interrupted;
  py::gil_scoped_release released;
  pollfd watched[2] = {{worker.doneFd(), POLLIN, 0}, {wakeup.readEnd(), POLLIN, 0}};
  int timeout = wakeup.readEnd() < 0 ? kPollMilliseconds : -1;
  while (true) {
    const int ready = ::poll(watched, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watched[0].revents & POLLIN) != 0) return interrupted;
    if ((watched[1].revents & POLLIN) != 0) wakeup.drain();
    py::gil_scoped_acquire held;
    if (PyErr_CheckSignals() != 0) {
      interrupted.emplace();
      stop = true;
      watched[1].fd = -1;  // poll passes over it
      timeout = -1;
    }
  }
}

}  // namespace

void runWatched(const std::function<void(const std::atomic<bool>& stop)>& work) {
  std::atomic<bool> stop{false};
  const WakeupPipe wakeup;
  Worker* worker = nullptr;
  try {
    worker = Workers::instance().take();
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, still without the GIL, but cannot be stopped.
    py::gil_scoped_release released;
    work(stop);
    return;
  }
  worker->start([&work, &stop] { work(stop); });
  std::optional<py::error_already_set> interrupted = waitFor(*worker, wakeup, stop);
  // The work has ended; the worker is idle again whatever it threw.
  const auto giveBack = [worker] { Workers::instance().giveBack(worker); };
  try {
    worker->finish();
  } catch (...) {
    giveBack();
    throw;
  }
  giveBack();
  if (interrupted) throw std::move(*interrupted);
}

}  // namespace stereoprobe::python
