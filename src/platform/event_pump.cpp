/*
 * Passes four window questions to whichever table of function pointers is installed, starting with
 * a built-in table for running without windows. A call loads the table pointer once, so the
 * function and its ctx come from the same table even if another thread swaps it meanwhile.
 */
#include "platform/event_pump.h"

#include <atomic>

namespace {

bool NoWindowsPump(void*) { return true; }
bool NoWindowsActive(void*) { return true; }
bool NoWindowsCursor(void*, int32_t*, int32_t*) { return false; }
void NoWindowsDesktop(void*, int32_t* width, int32_t* height) {
  *width = 1920;
  *height = 1080;
}

const EventPumpBackend kNoWindows = {NoWindowsPump, NoWindowsActive, NoWindowsCursor, NoWindowsDesktop, nullptr};
std::atomic<const EventPumpBackend*> current_backend{&kNoWindows};

}  // namespace

bool PumpEvents() {
  const EventPumpBackend* b = current_backend.load(std::memory_order_acquire);
  return b->pump(b->ctx);
}

bool MainWindowActive() {
  const EventPumpBackend* b = current_backend.load(std::memory_order_acquire);
  return b->main_window_active(b->ctx);
}

bool CursorScreenPos(int32_t* x, int32_t* y) {
  const EventPumpBackend* b = current_backend.load(std::memory_order_acquire);
  return b->cursor_screen_pos(b->ctx, x, y);
}

void DesktopSize(int32_t* width, int32_t* height) {
  const EventPumpBackend* b = current_backend.load(std::memory_order_acquire);
  b->desktop_size(b->ctx, width, height);
}

void SetEventPumpBackend(const EventPumpBackend* backend) {
  // Pairs with the acquire loads above: a thread that sees the new pointer also sees the table's
  // contents. The table itself is not copied, so it must outlive its use.
  current_backend.store(backend ? backend : &kNoWindows, std::memory_order_release);
}
