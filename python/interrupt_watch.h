#pragma once

#include <atomic>
#include <functional>

// Long work without the interpreter's lock, stopped by Ctrl+C.
namespace stereoprobe::python {

// Runs work on a worker thread (kept for the next call) while the calling thread waits without
// the GIL, so other Python threads run meanwhile. Called with the GIL held. When a signal's
// Python handler raises during the wait (KeyboardInterrupt for Ctrl+C), the stop flag is set,
// the work is waited for, and the exception is raised here: work that reads the flag before
// each row of its own (the engine does) ends within a row of the signal.
//
// Python's C handler of a signal writes the signal's number to the wakeup fd (signal.set_wakeup_fd)
// at once, so the wait sleeps on that pipe and the work's end alone and checks nothing while
// neither comes. The pipe is Python's wakeup fd only for the wait and only where nobody else's
// is set; where one is (an asyncio loop's), it is put back at once, and there and on a thread
// other than the main one the wait checks for signals every kPollMilliseconds instead.
void runWatched(const std::function<void(const std::atomic<bool>& stop)>& work);

inline constexpr int kPollMilliseconds = 20;

}  // namespace stereoprobe::python
