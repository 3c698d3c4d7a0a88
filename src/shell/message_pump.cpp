#include "shell/message_pump.h"

#include <cstdio>

#include "platform/event_pump.h"
#include "platform/instance_lock.h"
#include "platform/termination_signal.h"
#include "platform/window_host.h"
#include "shell/process_flags.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"

std::atomic<uint32_t> ComeForwardCount{0};

namespace {

std::atomic<uint8_t> g_close_posted[kWindowCount];
std::atomic<uint8_t> g_quit_posted{0};
std::atomic<int32_t> g_quit_code{0};
std::atomic<uint8_t> g_quit_read{0};
std::atomic<uint8_t> g_quit_requested{0};
std::atomic<InstanceLock*> g_lock{nullptr};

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

void PostQuitRequest() { g_quit_requested.store(1); }

void PostQuit(int32_t code) {
  if (g_quit_posted.exchange(1) == 0) g_quit_code.store(code);
}

bool PumpMessages() {
  if (g_quit_read.load()) return false;
  if (!PumpEvents()) {
    g_quit_read.store(1);
    return false;
  }
  // A termination signal quits without asking; the window system has already ended any box that
  // was open when it came.
  if (TakeTerminationSignal()) RequestQuit();
  if (InstanceLock* lock = g_lock.load()) {
    for (int n = TakeComeForwardRequests(lock); n > 0; --n) BringMainWindowForward();
  }
  if (g_quit_requested.exchange(0)) {
    // The run ends even when the main window has already gone (close mode 3) and nothing else
    // would end it.
    if (WindowRecordTable.slot_state[0].load() == 1) CloseWindow(0);
    PostQuit(0);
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

void ResetMessagePump() {
  for (auto& c : g_close_posted) c.store(0);
  g_quit_posted.store(0);
  g_quit_code.store(0);
  g_quit_read.store(0);
  g_quit_requested.store(0);
  g_lock.store(nullptr);
  ResetTerminationSignal();
  ComeForwardCount.store(0);
}
