#include "graphics/pixel_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include "script/vm/stop_flag.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

int8_t WorkerThreadCount = 0;
int64_t SmallPixelJobLimit = 16384;

namespace {

// An auto-reset event: a wait consumes the signal. Waiters spin briefly before sleeping, since the
// jobs of one composition follow each other within microseconds.
struct WorkerEvent {
  std::atomic<uint32_t> signalled{0};
};

void SignalEvent(WorkerEvent& e) {
  e.signalled.store(1, std::memory_order_release);
  e.signalled.notify_one();
}

void ResetEvent(WorkerEvent& e) { e.signalled.store(0, std::memory_order_relaxed); }

bool TryConsume(WorkerEvent& e) {
  uint32_t expected = 1;
  return e.signalled.compare_exchange_strong(expected, 0, std::memory_order_acquire);
}

// Busy-waits up to `spin` (a sleeping thread takes far longer to wake than the wait usually lasts),
// then sleeps in the kernel.
void WaitEvent(WorkerEvent& e, std::chrono::microseconds spin) {
  if (TryConsume(e)) return;
  const auto spin_until = std::chrono::steady_clock::now() + spin;
  for (int i = 0;; ++i) {
    if (e.signalled.load(std::memory_order_relaxed) && TryConsume(e)) return;
#if defined(__x86_64__)
    _mm_pause();
#endif
    if ((i & 63) == 63 && std::chrono::steady_clock::now() > spin_until) break;
  }
  while (!TryConsume(e)) e.signalled.wait(0, std::memory_order_acquire);
}

// Workers wait for the next job of a composition, which follows within microseconds; the caller
// waits for the rows of one job, which take up to about a millisecond.
constexpr std::chrono::microseconds kWorkerSpin{50};
constexpr std::chrono::microseconds kCallerSpin{1000};

// done is cleared by the caller before it signals start, so a done seen afterwards belongs to this
// dispatch.
struct PixelWorker {
  WorkerEvent start, done;
  std::atomic<bool> running{false};
  std::thread thread;
  PixelWorkerJob job{};
};

PixelWorker workers[kMaxPixelWorkers];
std::atomic<bool> quit_workers{false};
std::mutex dispatch_lock;

std::atomic<PixelJobRoutine> job_routines[kPixelJobCodeLimit] = {};

void RunJobRoutine(PixelWorkerJob* job) {
  if (job->job_code < 0 || job->job_code >= kPixelJobCodeLimit) return;
  if (PixelJobRoutine routine = job_routines[job->job_code].load(std::memory_order_acquire)) routine(job);
}

void PixelWorkerThread(PixelWorker* w) {
  for (;;) {
    WaitEvent(w->start, kWorkerSpin);
    if (StopFlag.load(std::memory_order_relaxed) || quit_workers.load(std::memory_order_acquire)) {
      w->running.store(false, std::memory_order_release);
      SignalEvent(w->done);
      return;
    }
    RunJobRoutine(&w->job);
    SignalEvent(w->done);
  }
}

}  // namespace

int SetPixelJobRoutine(int32_t code, PixelJobRoutine routine) {
  if (code < 0 || code >= kPixelJobCodeLimit) return -1;
  job_routines[code].store(routine, std::memory_order_release);
  return 0;
}

int8_t PixelWorkerCountFor(int32_t cpu_count, uint8_t allow_several) {
  const int32_t limit = allow_several ? kMaxPixelWorkers : 1;
  return static_cast<int8_t>(std::min(std::max(1, cpu_count), limit));
}

int32_t ProcessorCount() { return static_cast<int32_t>(std::thread::hardware_concurrency()); }

int StartPixelWorkers(int8_t count) {
  std::lock_guard<std::mutex> lock(dispatch_lock);
  if (WorkerThreadCount != 0) return -1;
  count = std::clamp<int8_t>(count, 1, kMaxPixelWorkers);
  quit_workers.store(false, std::memory_order_release);
  for (int8_t i = 0; i < count; ++i) {
    PixelWorker& w = workers[i];
    ResetEvent(w.start);
    ResetEvent(w.done);
    w.job = PixelWorkerJob{};
    w.job.worker_index = i;
    w.running.store(true, std::memory_order_release);
    try {
      w.thread = std::thread(PixelWorkerThread, &w);
    } catch (const std::system_error&) {
      w.running.store(false, std::memory_order_release);
      quit_workers.store(true, std::memory_order_release);
      for (int8_t j = 0; j < i; ++j) {
        SignalEvent(workers[j].start);
        workers[j].thread.join();
        workers[j].running.store(false, std::memory_order_release);
      }
      return -1;
    }
  }
  WorkerThreadCount = count;
  return 0;
}

void StopPixelWorkers() {
  std::lock_guard<std::mutex> lock(dispatch_lock);
  quit_workers.store(true, std::memory_order_release);
  for (int8_t i = 0; i < WorkerThreadCount; ++i) {
    SignalEvent(workers[i].start);
    if (workers[i].thread.joinable()) workers[i].thread.join();
    workers[i].running.store(false, std::memory_order_release);
  }
  WorkerThreadCount = 0;
}

void RunPixelJob(const PixelWorkerJob& job, int32_t first_row, int32_t end_row, int64_t work_pixels) {
  std::lock_guard<std::mutex> lock(dispatch_lock);
  if (StopFlag.load(std::memory_order_relaxed)) return;
  const int n = WorkerThreadCount;
  const int64_t rows = int64_t{end_row} - first_row;
  if (n == 0 || (work_pixels >= 0 && work_pixels < SmallPixelJobLimit)) {
    PixelWorkerJob local = job;
    local.first_row = first_row;
    local.end_row = end_row;
    RunJobRoutine(&local);
    return;
  }
  bool dispatched[kMaxPixelWorkers] = {};
  PixelWorkerJob inline_jobs[kMaxPixelWorkers];
  int inline_count = 0;
  for (int i = 0; i < n; ++i) {
    PixelWorker& w = workers[i];
    PixelWorkerJob part = job;
    part.worker_index = i;
    part.first_row = static_cast<int32_t>(first_row + rows * i / n);
    part.end_row = static_cast<int32_t>(first_row + rows * (i + 1) / n);
    if (!w.running.load(std::memory_order_acquire)) {
      // A worker that saw the stop flag has ended; should the flag have been cleared since, its
      // rows are done here rather than waited for forever.
      inline_jobs[inline_count++] = part;
      continue;
    }
    w.job = part;
    ResetEvent(w.done);
    SignalEvent(w.start);
    dispatched[i] = true;
  }
  for (int i = 0; i < inline_count; ++i) RunJobRoutine(&inline_jobs[i]);
  for (int i = 0; i < n; ++i) {
    if (dispatched[i]) WaitEvent(workers[i].done, kCallerSpin);
  }
}
