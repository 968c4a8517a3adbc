#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "drevik_python.h"

namespace drevik::python {

namespace {

// How often the waiting caller looks at Python's signals and the progress: a run stops
// within this plus one block of histories after Ctrl+C.
constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

void run_interruptibly(const std::function<void()>& work, std::atomic<bool>& stop, const std::function<void()>& poll) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::exception_ptr failure;
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    const std::lock_guard lock(mutex);
    done = true;
    finished.notify_all();
  });
  // A Python exception (KeyboardInterrupt from the signal check, or one of poll) stops the
  // run; the worker is always waited for before anything is raised.
  std::exception_ptr raised;
  try {
    for (;;) {
      {
        const py::gil_scoped_release release;
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, kPollInterval, [&done] { return done; })) break;
      }
      if (PyErr_CheckSignals() != 0) throw py::error_already_set();
      poll();
    }
  } catch (...) {
    raised = std::current_exception();
    stop = true;
  }
  {
    const py::gil_scoped_release release;
    worker.join();
  }
  if (raised) std::rethrow_exception(raised);
  if (failure) std::rethrow_exception(failure);
}

}  // namespace drevik::python
