// What the window tests on a real display share: the host events they record and a pump that waits
// for a condition.
#pragma once
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/gui_pump.h"
#include "platform/window_host.h"

namespace gui_test {

inline std::vector<HostEvent> g_events;

inline int Record(void*, const HostEvent* e) {
  HostEvent copy = *e;
  copy.files = nullptr;  // the dropped-file list does not outlive the call
  g_events.push_back(copy);
  return 0;
}
inline const HostEventSink kSink = {Record, nullptr};

// Pumps until `done` holds; false after 10 seconds.
inline bool PumpUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    GuiPumpOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace gui_test
