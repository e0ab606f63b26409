#include "python/interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <pybind11/pybind11.h>

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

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

// The work on its thread, and an eventfd it signals when it ends.
class WorkThread {
 public:
  WorkThread(const std::function<void(const std::atomic<bool>&)>& work, const std::atomic<bool>& stop)
      : m_done(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (m_done.get() < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
    m_thread = std::thread([this, &work, &stop] {
      try {
        work(stop);
      } catch (...) {
        m_failure = std::current_exception();
      }
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(m_done.get(), &one, sizeof one);
    });
  }
  WorkThread(const WorkThread&) = delete;
  WorkThread& operator=(const WorkThread&) = delete;
  ~WorkThread() {
    if (m_thread.joinable()) m_thread.join();
  }

  int doneFd() const { return m_done.get(); }

  // After the work ended: its exception, if it threw one.
  void finish() {
    m_thread.join();
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  FileDescriptor m_done;
  std::exception_ptr m_failure;
  std::thread m_thread;
};

// Waits without the GIL until the work ends; a signal whose handler raises sets the stop flag
// and gives the exception, and the wait goes on for the work alone.
std::optional<py::error_already_set> waitFor(const WorkThread& thread, const WakeupPipe& wakeup,
                                             std::atomic<bool>& stop) {
  std::optional<py::error_already_set> interrupted;
  py::gil_scoped_release released;
  pollfd watched[2] = {{thread.doneFd(), POLLIN, 0}, {wakeup.readEnd(), POLLIN, 0}};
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
  std::unique_ptr<WorkThread> thread;
  try {
    thread = std::make_unique<WorkThread>(work, stop);
  } catch (const std::system_error&) {
    // No thread to be had: the work runs here, still without the GIL, but cannot be stopped.
    py::gil_scoped_release released;
    work(stop);
    return;
  }
  std::optional<py::error_already_set> interrupted = waitFor(*thread, wakeup, stop);
  thread->finish();
  if (interrupted) throw std::move(*interrupted);
}

}  // namespace stereoprobe::python
