// Window work for threads other than the GUI thread. The window system is called only on the GUI
// thread; the frame thread and the sound thread hand it their calls through this one queue. A call
// blocks its thread until the GUI thread has run it, so the call may use the caller's stack.
//
// The GUI thread serves the queue from its message pump, from every modal loop of the window system
// (through the waker that the backend installs) and from every polling wait of its own: a wait on the
// GUI thread that could outlast a call from another thread must call ServeGuiCalls in its loop.
#pragma once
#include <functional>
#include <type_traits>
#include <utility>

// Makes the calling thread the GUI thread. Until a thread is marked, calls run at once on the caller
// (there is no window system to protect).
void MarkGuiThread();
bool IsGuiThread();

// Runs fn(ctx) on the GUI thread and returns when it has run: true. On the GUI thread itself it runs at
// once. false when the queue is closed (the call did not run).
bool RunOnGuiThread(void (*fn)(void* ctx), void* ctx);

template <class F>
bool RunOnGuiThreadF(F&& f) {
  using Fn = std::remove_reference_t<F>;
  return RunOnGuiThread([](void* p) { (*static_cast<Fn*>(p))(); }, &f);
}

// Queues fn to run on the GUI thread and returns at once; fn owns what it needs. On the GUI thread it
// runs at once. false when the queue is closed (fn is dropped).
bool PostToGuiThread(std::function<void()> fn);

// A thread that must never wait for the GUI thread (the sound thread) says so once; services that
// would block it (notice boxes) then queue their work instead or answer without a window.
void SetThreadWaitsForGui(bool waits);
bool ThreadWaitsForGui();

// Runs every queued call. Only on the GUI thread (elsewhere it does nothing); re-entrant, so a call
// that opens a modal loop lets later calls through.
void ServeGuiCalls();

// Called (from any thread) after a call was queued, so that a GUI thread asleep in the window system's
// event loop wakes and serves the queue. Null removes it.
void SetGuiCallWaker(void (*wake)(void* ctx), void* ctx);

// After the GUI thread has stopped serving: waiting and later calls return false without running.
void CloseGuiCallQueue();
// Opens the queue again and forgets the GUI thread (tests, and a second start of the window system).
void ResetGuiCallQueue();
