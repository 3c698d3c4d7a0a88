/*
 * Carries function calls from other threads to the marked GUI thread through one locked queue.
 * Callers append an entry and run the waker; ServeGuiCalls pops entries in order and runs them. A
 * blocking call also leaves a pointer to a Waiter on its own stack and sleeps until that is marked
 * done, either by the serving loop or by closing the queue. While no thread is marked, calls run
 * directly on the caller.
 */
#include "platform/gui_call_queue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// Both fields are guarded by the queue's lock. A call dropped by closing ends with done true and
// ran false, which RunOnGuiThread returns as false.
struct Waiter {
  bool done = false;
  bool ran = false;
};

struct QueuedCall {
  std::function<void()> fn;
  Waiter* waiter;  // null for posted calls
};

struct GuiCallQueue {
  std::mutex lock;
  std::condition_variable finished;
  std::deque<QueuedCall> calls;
  bool closed = false;
  // Held while the waker runs, so that removing it waits for a wake in progress.
  std::mutex wake_lock;
  void (*wake)(void*) = nullptr;
  void* wake_ctx = nullptr;
};

GuiCallQueue& Queue() {
  static GuiCallQueue q;
  return q;
}

std::atomic<std::thread::id> g_gui_thread{};
thread_local bool t_waits_for_gui = true;

bool GuiThreadMarked() { return g_gui_thread.load(std::memory_order_acquire) != std::thread::id(); }

void Wake() {
  GuiCallQueue& q = Queue();
  std::lock_guard<std::mutex> g(q.wake_lock);
  if (q.wake) q.wake(q.wake_ctx);
}

}  // namespace

void MarkGuiThread() { g_gui_thread.store(std::this_thread::get_id(), std::memory_order_release); }

bool IsGuiThread() { return g_gui_thread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

bool RunOnGuiThread(void (*fn)(void* ctx), void* ctx) {
  if (!GuiThreadMarked() || IsGuiThread()) {
    fn(ctx);
    return true;
  }
  GuiCallQueue& q = Queue();
  Waiter waiter;
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (q.closed) return false;
    q.calls.push_back({[fn, ctx] { fn(ctx); }, &waiter});
  }
  // The queue lock is already released here, so the waker runs under wake_lock alone.
  Wake();
  std::unique_lock<std::mutex> g(q.lock);
  // One condition variable serves all waiters, so each wakes on every notify and checks its own
  // flag. A call served before this wait begins is not missed, since the flag is already set.
  q.finished.wait(g, [&] { return waiter.done; });
  return waiter.ran;
}

bool PostToGuiThread(std::function<void()> fn) {
  if (!GuiThreadMarked() || IsGuiThread()) {
    fn();
    return true;
  }
  GuiCallQueue& q = Queue();
  {
    std::lock_guard<std::mutex> g(q.lock);
    if (q.closed) return false;
    q.calls.push_back({std::move(fn), nullptr});
  }
  Wake();
  return true;
}

void SetThreadWaitsForGui(bool waits) { t_waits_for_gui = waits; }

bool ThreadWaitsForGui() { return t_waits_for_gui; }

void ServeGuiCalls() {
  if (!IsGuiThread()) return;
  GuiCallQueue& q = Queue();
  for (;;) {
    QueuedCall call;
    {
      std::lock_guard<std::mutex> g(q.lock);
      if (q.calls.empty()) return;
      call = std::move(q.calls.front());
      q.calls.pop_front();
    }
    // Runs unlocked and already popped, so fn may queue calls or enter ServeGuiCalls again without
    // deadlock or running twice.
    call.fn();
    if (call.waiter) {
      // The waiter lives on the blocked thread's stack and may vanish once this lock is released,
      // so both flags are set under it.
      std::lock_guard<std::mutex> g(q.lock);
      call.waiter->done = true;
      call.waiter->ran = true;
      q.finished.notify_all();
    }
  }
}

void SetGuiCallWaker(void (*wake)(void* ctx), void* ctx) {
  GuiCallQueue& q = Queue();
  std::lock_guard<std::mutex> g(q.wake_lock);
  q.wake = wake;
  q.wake_ctx = ctx;
}

void CloseGuiCallQueue() {
  GuiCallQueue& q = Queue();
  std::lock_guard<std::mutex> g(q.lock);
  q.closed = true;
  for (QueuedCall& c : q.calls) {
    if (c.waiter) c.waiter->done = true;
  }
  q.calls.clear();
  q.finished.notify_all();
}

void ResetGuiCallQueue() {
  CloseGuiCallQueue();
  GuiCallQueue& q = Queue();
  {
    std::lock_guard<std::mutex> g(q.lock);
    q.closed = false;
  }
  // A default thread id means no thread is marked, so later calls run at once on their caller.
  g_gui_thread.store(std::thread::id(), std::memory_order_release);
}
