/*
 * Copies the window system's view of input into the shared key table and the window records. A
 * pass first picks the active window; with none it lets the keys go and ends there, leaving the
 * stored cursor positions alone. Otherwise it copies the key bytes and then places the cursor in
 * each window's own logical coordinates.
 */
#include "shell/input_capture.h"

#include "graphics/letterbox.h"
#include "platform/window_host.h"
#include "shell/input_state.h"
#include "shell/startup.h"
#include "shell/window_records.h"

namespace {

void StoreOutside(WindowRecord* r, int32_t x, int32_t y, uint8_t picture, uint8_t window) {
  r->cursor_x.store(x, std::memory_order_relaxed);
  r->cursor_y.store(y, std::memory_order_relaxed);
  r->outside_picture.store(picture, std::memory_order_relaxed);
  r->outside_window.store(window, std::memory_order_relaxed);
}

}  // namespace

void StoreWindowCursor(WindowRecord* r, int32_t cx, int32_t cy) {
  LetterboxPoint p{cx, cy};
  LetterboxPoint margin{0, 0};
  const auto [lw, lh] = r->logical_size.load();
  // Other windows are not letterboxed: their client points count as logical ones and, with no
  // margin, both flags agree.
  if (r->index == 0) {
    const LetterboxPoint offset{LetterboxOffset.x.load(std::memory_order_relaxed),
                                LetterboxOffset.y.load(std::memory_order_relaxed)};
    const int32_t dw = DisplayGeometry.draw_width, dh = DisplayGeometry.draw_height;
    p = ClientToLogical(p, offset, lw, lh, dw, dh);
    margin = LetterboxMargins(offset, lw, lh, dw, dh);
  }
  const int64_t x = p.x, y = p.y;
  const uint8_t picture = x < 0 || y < 0 || x >= lw || y >= lh;
  // With a 640-wide picture and a margin of 80, x = -50 is outside the picture but inside the
  // window; x = 720 is outside both.
  const uint8_t window =
      x < -int64_t{margin.x} || y < -int64_t{margin.y} || x >= int64_t{lw} + margin.x || y >= int64_t{lh} + margin.y;
  StoreOutside(r, p.x, p.y, picture, window);
}

void CaptureOsInput() {
  int32_t active = -1;
  for (int i = 0; i < kWindowCount; ++i) {
    const WindowRecord* r = WindowRecordTable.records[i];
    if (r && r->active.load(std::memory_order_relaxed)) {
      active = i;
      break;
    }
  }
  ActiveWindowIndex.store(active, std::memory_order_relaxed);
  if (active < 0) {
    // Nothing reaches an inactive game: every key is let go, here and in the window system's state.
    for (auto& b : KeyStateTable.down) b.store(0, std::memory_order_relaxed);
    HostClearKeyboardState();
    return;
  }
  uint8_t keys[256];
  HostKeyboardState(keys);
  // This overwrites the wheel and mouse-moved entries too, so what the input update put there
  // lasts only until this copy.
  for (int k = 0; k < 256; ++k) KeyStateTable.down[k].store(keys[k], std::memory_order_relaxed);

  int32_t sx = 0, sy = 0;
  const bool known = HostCursorPos(&sx, &sy);
  for (int i = 0; i < kWindowCount; ++i) {
    WindowRecord* r = WindowRecordTable.records[i];
    if (!r) continue;
    int32_t x = sx, y = sy;
    if (!r->window_handle.load() || !known || !HostScreenToClient(i, &x, &y)) {
      StoreOutside(r, 0, 0, 1, 1);
      continue;
    }
    StoreWindowCursor(r, x, y);
  }
}
