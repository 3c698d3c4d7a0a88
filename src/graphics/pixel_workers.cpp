#include "graphics/pixel_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "script/vm/stop_flag.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

int8_t WorkerThreadCount = 0;
int64_t SmallPixelJobLimit = 16384;

namespace {

// An auto-reset event with one waiter: 0 clear, 1 signalled, 2 clear with the waiter asleep on the
// futex. A signal makes the system call only when the waiter sleeps.
struct WorkerEvent {
  std::atomic<uint32_t> state{0};
};
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

uint32_t* FutexWord(WorkerEvent& e) { return reinterpret_cast<uint32_t*>(&e.state); }

void SignalEvent(WorkerEvent& e) {
  if (e.state.exchange(1, std::memory_order_release) == 2) {
    syscall(SYS_futex, FutexWord(e), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
  }
}

void ResetEvent(WorkerEvent& e) { e.state.store(0, std::memory_order_relaxed); }

bool TryConsume(WorkerEvent& e) {
  uint32_t expected = 1;
  return e.state.compare_exchange_strong(expected, 0, std::memory_order_acquire);
}

// The jobs of a frame follow each other within microseconds, and a sleeping thread takes longer than
// that to wake; beyond this a waiter sleeps, so that idle threads cost nothing.
constexpr std::chrono::nanoseconds kSpin{4000};

void WaitEvent(WorkerEvent& e) {
  if (TryConsume(e)) return;
  const auto spin_until = std::chrono::steady_clock::now() + kSpin;
  for (int i = 1;; ++i) {
    if (e.state.load(std::memory_order_relaxed) == 1 && TryConsume(e)) return;
#if defined(__x86_64__)
    _mm_pause();
#endif
    if ((i & 15) == 0 && std::chrono::steady_clock::now() > spin_until) break;
  }
  for (;;) {
    uint32_t s = e.state.load(std::memory_order_relaxed);
    if (s == 1) {
      if (TryConsume(e)) return;
      continue;
    }
    if (s == 0 && !e.state.compare_exchange_strong(s, 2, std::memory_order_relaxed)) continue;
    syscall(SYS_futex, FutexWord(e), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
  }
}

// One band dispatch: the next band to take, shared by every thread that runs it.
struct BandWork {
  PixelBandRoutine routine = nullptr;
  void* context = nullptr;
  int32_t count = 0;
  std::atomic<int32_t> next{0};
};

void RunBands(BandWork* work) {
  for (int32_t b = work->next.fetch_add(1, std::memory_order_relaxed); b < work->count;
       b = work->next.fetch_add(1, std::memory_order_relaxed)) {
    work->routine(work->context, b);
  }
}

// done is cleared by the caller before it signals start, so a done seen afterwards belongs to this
// dispatch.
struct PixelWorker {
  WorkerEvent start, done;
  std::atomic<bool> running{false};
  std::thread thread;
  PixelWorkerJob job{};
  BandWork* bands = nullptr;  // set for a band dispatch, else the job runs
};

// Per worker: its start and done events, its thread and the work handed to it.
PixelWorker PixelWorkerEvents[kMaxPixelWorkers];
std::atomic<bool> quit_workers{false};
std::mutex dispatch_lock;

std::atomic<PixelJobRoutine> job_routines[kPixelJobCodeLimit] = {};

void RunJobRoutine(PixelWorkerJob* job) {
  if (job->job_code < 0 || job->job_code >= kPixelJobCodeLimit) return;
  if (PixelJobRoutine routine = job_routines[job->job_code].load(std::memory_order_acquire)) routine(job);
}

void PixelWorkerThread(PixelWorker* w) {
  for (;;) {
    WaitEvent(w->start);
    if (StopFlag.load(std::memory_order_relaxed) || quit_workers.load(std::memory_order_acquire)) {
      w->running.store(false, std::memory_order_release);
      SignalEvent(w->done);
      return;
    }
    if (w->bands) {
      RunBands(w->bands);
    } else {
      RunJobRoutine(&w->job);
    }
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
    PixelWorker& w = PixelWorkerEvents[i];
    ResetEvent(w.start);
    ResetEvent(w.done);
    w.job = PixelWorkerJob{};
    w.job.worker_index = i;
    w.bands = nullptr;
    w.running.store(true, std::memory_order_release);
    try {
      w.thread = std::thread(PixelWorkerThread, &w);
    } catch (const std::system_error&) {
      w.running.store(false, std::memory_order_release);
      quit_workers.store(true, std::memory_order_release);
      for (int8_t j = 0; j < i; ++j) {
        SignalEvent(PixelWorkerEvents[j].start);
        PixelWorkerEvents[j].thread.join();
        PixelWorkerEvents[j].running.store(false, std::memory_order_release);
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
    SignalEvent(PixelWorkerEvents[i].start);
    if (PixelWorkerEvents[i].thread.joinable()) PixelWorkerEvents[i].thread.join();
    PixelWorkerEvents[i].running.store(false, std::memory_order_release);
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
    PixelWorker& w = PixelWorkerEvents[i];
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
    w.bands = nullptr;
    ResetEvent(w.done);
    SignalEvent(w.start);
    dispatched[i] = true;
  }
  for (int i = 0; i < inline_count; ++i) RunJobRoutine(&inline_jobs[i]);
  for (int i = 0; i < n; ++i) {
    if (dispatched[i]) WaitEvent(PixelWorkerEvents[i].done);
  }
}

namespace {

// RunPixelBands with dispatch_lock held.
void RunBandsLocked(PixelBandRoutine routine, void* context, int32_t band_count, int64_t work_pixels) {
  BandWork work;
  work.routine = routine;
  work.context = context;
  work.count = band_count;
  const bool alone = WorkerThreadCount == 0 || band_count == 1 || StopFlag.load(std::memory_order_relaxed) ||
                     (work_pixels >= 0 && work_pixels < SmallPixelJobLimit);
  bool dispatched[kMaxPixelWorkers] = {};
  if (!alone) {
    // The calling thread takes a band too, so no more workers than the other bands are woken.
    const int n = std::min<int>({WorkerThreadCount, kMaxPixelWorkers, band_count - 1});
    for (int i = 0; i < n; ++i) {
      PixelWorker& w = PixelWorkerEvents[i];
      if (!w.running.load(std::memory_order_acquire)) continue;
      w.bands = &work;
      ResetEvent(w.done);
      SignalEvent(w.start);
      dispatched[i] = true;
    }
  }
  RunBands(&work);
  for (int i = 0; i < kMaxPixelWorkers; ++i) {
    if (dispatched[i]) WaitEvent(PixelWorkerEvents[i].done);
  }
}

}  // namespace

void RunPixelBands(PixelBandRoutine routine, void* context, int32_t band_count, int64_t work_pixels) {
  if (band_count <= 0) return;
  std::lock_guard<std::mutex> lock(dispatch_lock);
  RunBandsLocked(routine, context, band_count, work_pixels);
}

bool TryRunPixelBands(PixelBandRoutine routine, void* context, int32_t band_count, int64_t work_pixels) {
  if (band_count <= 0) return true;
  std::unique_lock<std::mutex> lock(dispatch_lock, std::try_to_lock);
  if (!lock.owns_lock()) return false;
  RunBandsLocked(routine, context, band_count, work_pixels);
  return true;
}
