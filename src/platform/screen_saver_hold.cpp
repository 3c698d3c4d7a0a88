/*
 * Forwards a hold request to the installed backend only when it changes the held state, with one
 * mutex covering both that state and the switch of backends.
 */
#include "platform/screen_saver_hold.h"

#include <atomic>
#include <mutex>

namespace {

void HoldNothing(void*, bool) {}

const ScreenSaverHoldBackend kNoHold = {HoldNothing, nullptr};
std::mutex g_lock;  // one change at a time, so that the held state and the backend agree
const ScreenSaverHoldBackend* g_backend = &kNoHold;
bool g_held = false;

}  // namespace

void HostHoldScreenSaver(bool held) {
  std::lock_guard<std::mutex> g(g_lock);
  if (held == g_held) return;
  g_held = held;
  g_backend->set_held(g_backend->ctx, held);
}

void SetScreenSaverHoldBackend(const ScreenSaverHoldBackend* backend) {
  std::lock_guard<std::mutex> g(g_lock);
  const ScreenSaverHoldBackend* next = backend ? backend : &kNoHold;
  if (next == g_backend) return;
  // The old backend lets go before the switch; the new one starts unheld, so an earlier hold does
  // not carry over.
  if (g_held) g_backend->set_held(g_backend->ctx, false);
  g_backend = next;
  g_held = false;
}
