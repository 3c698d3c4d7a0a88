#include "shell/message_pump.h"

#include <signal.h>

#include <cstdio>

#include "platform/event_pump.h"
#include "platform/instance_lock.h"
#include "platform/window_host.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"

std::atomic<uint32_t> ComeForwardCount{0};

namespace {

std::atomic<uint8_t> g_close_posted[kWindowCount];
std::atomic<uint8_t> g_quit_posted{0};
std::atomic<int32_t> g_quit_code{0};
std::atomic<uint8_t> g_quit_read{0};
std::atomic<InstanceLock*> g_lock{nullptr};
volatile sig_atomic_t g_termination_signal = 0;

void OnTerminationSignal(int) { g_termination_signal = 1; }

// The window is closed as a close message closes it.
void CloseWindow(int32_t index) {
  if (WindowRecord* record = WindowRecordTable.records[index]) {
    OnCloseWindow(record);
  } else {
    WindowRecordTable.slot_state[index].store(-1);
  }
}

void BringMainWindowForward() {
  ComeForwardCount.fetch_add(1);
  if (WindowRecordTable.slot_state[0].load() == 1 && HostWindowExists(0)) {
    if (HostWindowGetState(0) == HostWindowState::kMinimized) HostWindowSetState(0, HostWindowState::kNormal);
    HostWindowActivate(0);
  }
  // Also told on the diagnostic stream, where a run without a display shows it.
  std::fprintf(stderr, "kestrix: a second start asked this instance to come to the front\n");
  std::fflush(stderr);
}

}  // namespace

void PostWindowClose(int32_t index) {
  if (index < 0 || index >= kWindowCount) return;
  g_close_posted[index].store(1);
}

void PostQuit(int32_t code) {
  if (g_quit_posted.exchange(1) == 0) g_quit_code.store(code);
}

bool PumpMessages() {
  if (g_quit_read.load()) return false;
  if (!PumpEvents()) {
    g_quit_read.store(1);
    return false;
  }
  if (g_termination_signal) {
    g_termination_signal = 0;
    PostWindowClose(0);
  }
  if (InstanceLock* lock = g_lock.load()) {
    for (int n = TakeComeForwardRequests(lock); n > 0; --n) BringMainWindowForward();
  }
  for (int32_t i = 0; i < kWindowCount; ++i) {
    if (g_close_posted[i].exchange(0) && WindowRecordTable.slot_state[i].load() == 1) CloseWindow(i);
  }
  if (g_quit_posted.load()) {
    g_quit_read.store(1);
    return false;
  }
  return true;
}

int32_t QuitMessageCode() { return g_quit_read.load() ? g_quit_code.load() : 0; }

void WatchComeForwardRequests(InstanceLock* lock) { g_lock.store(lock); }

void InstallTerminationSignals() {
  struct sigaction sa = {};
  sa.sa_handler = OnTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
}

void ResetMessagePump() {
  for (auto& c : g_close_posted) c.store(0);
  g_quit_posted.store(0);
  g_quit_code.store(0);
  g_quit_read.store(0);
  g_lock.store(nullptr);
  g_termination_signal = 0;
  ComeForwardCount.store(0);
}
