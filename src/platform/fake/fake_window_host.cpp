/*
 * Simulates a window system in memory: windows with pictures, a cursor, a keyboard, a tray icon
 * and an event queue, all in one record under one lock. Three backends share that record: window
 * calls change it and queue events, present calls draw into the window pictures, and the pump
 * delivers the queue to the engine. The lock is not recursive, so helpers that take the host
 * record by reference and do not lock expect the caller to hold it. Events are delivered and views
 * composed with the lock released.
 */
#include "platform/fake/fake_window_host.h"

#include <algorithm>

#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/present.h"

FakeWindowHost TheFakeWindowHost;

// Returns a copy, so a test can look at it while the engine goes on. The index must be a valid
// window number.
FakeWindow FakeWindowHost::Window(int32_t index) {
  std::lock_guard<std::mutex> g(lock);
  return windows[index];
}

namespace {

FakeWindowHost& Host(void* ctx) { return *static_cast<FakeWindowHost*>(ctx); }

using Guard = std::lock_guard<std::mutex>;

// The event starts zeroed, so fields that its kind does not use stay 0.
HostEvent NewEvent(HostEventKind kind, int32_t index) {
  HostEvent ev{};
  ev.kind = kind;
  ev.window = index;
  return ev;
}

// Under the lock.
void Queue(FakeWindowHost& h, const HostEvent& ev) { h.queue.push_back({ev, {}, false}); }

// Places the client area of window `index` at `g` (under the lock): the picture keeps what it showed
// at the top left, the new area starts black; moves and size changes are sent as events.
void Place(FakeWindowHost& h, int32_t index, HostWindowGeometry g) {
  FakeWindow& w = h.windows[index];
  // A size of 0 or less becomes 1. This keeps a negative number from turning into a huge size_t
  // when the picture is allocated below.
  g.client_width = std::max(g.client_width, 1);
  g.client_height = std::max(g.client_height, 1);
  // The fake windows have no frame, so the outer rectangle is the same as the client area.
  g.x = g.client_x;
  g.y = g.client_y;
  g.width = g.client_width;
  g.height = g.client_height;
  // The old geometry is copied because the comparisons that decide on events come after it has
  // been overwritten.
  const HostWindowGeometry old = w.geometry;
  if (g.client_width != old.client_width || g.client_height != old.client_height) {
    std::vector<uint32_t> next(size_t(g.client_width) * size_t(g.client_height), 0xFF000000u);
    // Only the part common to both sizes is copied, row by row, since rows start at different
    // offsets. Going from 4x3 to 6x2 copies 4 pixels in each of 2 rows; row 1 moves from index 4
    // to index 6.
    const int32_t cw = std::min(g.client_width, old.client_width), ch = std::min(g.client_height, old.client_height);
    for (int32_t y = 0; y < ch; ++y) {
      std::copy_n(w.picture.begin() + ptrdiff_t(y) * old.client_width, cw,
                  next.begin() + ptrdiff_t(y) * g.client_width);
    }
    w.picture = std::move(next);
  }
  w.geometry = g;
  // Create places a window before it sets exists, so the first placement gives it a picture but
  // sends no events.
  if (!w.exists) return;
  if (g.x != old.x || g.y != old.y) {
    HostEvent ev = NewEvent(HostEventKind::kMove, index);
    ev.x = g.x;
    ev.y = g.y;
    Queue(h, ev);
  }
  // When both change, the move is queued before the resize. The sizes compared are the corrected
  // ones: asking for width 0 on a window 1 pixel wide sends nothing.
  if (g.client_width != old.client_width || g.client_height != old.client_height) {
    HostEvent ev = NewEvent(HostEventKind::kResize, index);
    ev.width = g.client_width;
    ev.height = g.client_height;
    Queue(h, ev);
  }
}

// Runs under the lock. A window that is not active sends nothing, so this may be called for all
// windows in turn.
void Deactivate(FakeWindowHost& h, int32_t index) {
  FakeWindow& w = h.windows[index];
  if (!w.active) return;
  w.active = false;
  HostEvent ev = NewEvent(HostEventKind::kActivate, index);
  ev.active = 0;
  Queue(h, ev);
}

int Create(void* ctx, int32_t index, const HostWindowSpec* spec) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  // An existing window is left as it is, and 0 tells the caller that nothing was made.
  if (w.exists) return 0;
  w = FakeWindow{};
  w.title = spec->title ? spec->title : "";
  w.style = spec->style;
  w.system_menu_item_id = spec->system_menu_item_id;
  w.system_menu_item_label = spec->system_menu_item_label ? spec->system_menu_item_label : "";
  HostWindowGeometry geometry{};
  geometry.client_x = spec->x;
  geometry.client_y = spec->y;
  geometry.client_width = spec->client_width;
  geometry.client_height = spec->client_height;
  Place(h, index, geometry);
  w.exists = true;
  return 1;
}

void Destroy(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // Wiping the whole record also drops the picture and the view. An active window sends no
  // deactivation here, unlike when it is hidden.
  h.windows[index] = FakeWindow{};
  // Its events stop.
  std::erase_if(h.queue, [index](const FakeQueuedEvent& q) { return q.event.window == index; });
}

bool Exists(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  return h.windows[index].exists;
}

void* Handle(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // The address of the window's record serves as its handle, so it differs from window to window.
  return h.windows[index].exists ? &h.windows[index] : nullptr;
}

uint64_t NativeId(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // Ids start at 1 because 0 means no window: window 0 has id 1.
  return h.windows[index].exists ? uint64_t(index) + 1 : 0;
}

void SetTitle(void* ctx, int32_t index, const char* title) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (h.windows[index].exists) h.windows[index].title = title ? title : "";
}

void SetStyle(void* ctx, int32_t index, uint32_t style) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (h.windows[index].exists) h.windows[index].style = style;
}

void Show(void* ctx, int32_t index, bool shown) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists) return;
  w.shown = shown;
  // Hiding takes the activation away, but showing does not give it; that needs Activate.
  if (!shown) Deactivate(h, index);
}

bool Shown(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  return h.windows[index].shown;
}

void Activate(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists || w.active) return;
  // The window losing activation queues its event before the new one does, so the engine sees the
  // loss first and at most one window is active.
  for (int32_t i = 0; i < kHostWindowCount; ++i) Deactivate(h, i);
  w.active = true;
  HostEvent ev = NewEvent(HostEventKind::kActivate, index);
  ev.active = 1;
  Queue(h, ev);
}

bool Active(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  return h.windows[index].active;
}

bool GetGeometry(void* ctx, int32_t index, HostWindowGeometry* out) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (!h.windows[index].exists) return false;
  *out = h.windows[index].geometry;
  return true;
}

void Move(void* ctx, int32_t index, int32_t x, int32_t y) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (!h.windows[index].exists) return;
  // Starting from the current geometry keeps the size, so Place can send only a move event, and
  // none if the position is the same.
  HostWindowGeometry geometry = h.windows[index].geometry;
  geometry.client_x = x;
  geometry.client_y = y;
  Place(h, index, geometry);
}

void Resize(void* ctx, int32_t index, int32_t client_width, int32_t client_height) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (!h.windows[index].exists) return;
  HostWindowGeometry geometry = h.windows[index].geometry;
  geometry.client_width = client_width;
  geometry.client_height = client_height;
  Place(h, index, geometry);
}

void SetSizeLimits(void* ctx, int32_t index, int32_t min_width, int32_t min_height, int32_t max_width,
                   int32_t max_height) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists) return;
  // The limits are kept for tests to read; Resize does not apply them.
  w.min_width = min_width;
  w.min_height = min_height;
  w.max_width = max_width;
  w.max_height = max_height;
}

HostWindowState GetState(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  return h.windows[index].state;
}

void SetState(void* ctx, int32_t index, HostWindowState state) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // Changes the state alone: the geometry stays and no event is queued.
  if (h.windows[index].exists) h.windows[index].state = state;
}

bool StartDrag(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (!h.windows[index].exists) return false;
  ++h.windows[index].drags;
  return true;
}

void Flash(void* ctx, int32_t index, int32_t count, int32_t interval_ms) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (!h.windows[index].exists) return;
  // Counts add up while only the latest interval is kept: flashing 3 times and then 2 gives 5.
  h.windows[index].flashes += count;
  h.windows[index].flash_interval = interval_ms;
}

int SetShape(void* ctx, int32_t index, const ShapeRun* runs, int32_t count) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists) return -1;
  w.shaped = true;
  // The runs are copied, so the caller keeps its array. A count of 0 leaves a shaped window with
  // no runs, which differs from ClearShape, where the window is no longer shaped.
  w.shape.assign(runs, runs + count);
  return 0;
}

void ClearShape(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  h.windows[index].shaped = false;
  h.windows[index].shape.clear();
}

void SetCursorVisible(void* ctx, bool visible) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  h.cursor_visible = visible;
}

bool CursorVisible(void* ctx) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  return h.cursor_visible;
}

bool CursorPos(void* ctx, int32_t* x, int32_t* y) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // With an unknown position the outputs are left unwritten, so callers must check the result.
  if (!h.cursor_known) return false;
  *x = h.cursor_x;
  *y = h.cursor_y;
  return true;
}

void SetCursorPos(void* ctx, int32_t x, int32_t y) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // This does not make an unknown cursor known: CursorPos goes on failing until cursor_known is
  // set.
  h.cursor_x = x;
  h.cursor_y = y;
}

bool ScreenToClient(void* ctx, int32_t index, int32_t* x, int32_t* y) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  const FakeWindow& w = h.windows[index];
  // With the client area at (100, 50), the screen point (130, 70) becomes (30, 20). Without a
  // window the point is left as it was.
  if (!w.exists) return false;
  *x -= w.geometry.client_x;
  *y -= w.geometry.client_y;
  return true;
}

void KeyboardState(void* ctx, uint8_t out[256]) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  std::copy_n(h.keys, 256, out);
}

void ClearKeyboardState(void* ctx) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  std::fill_n(h.keys, 256, 0);
}

void SetMenuBar(void* ctx, int32_t index, const HostMenuSet* set, int32_t root) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists) return;
  // A null set takes the menu bar away and also resets the root to 0.
  w.has_menu_bar = set != nullptr;
  w.menu_bar = set ? *set : HostMenuSet{};
  w.menu_bar_root = set ? root : 0;
}

uint32_t PopupMenu(void* ctx, int32_t index, const HostMenuSet* set, int32_t root, int32_t x, int32_t y) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // Nothing waits for a user: the menu is recorded and the answer prepared by the test goes back
  // at once. Here `set` must not be null, unlike in SetMenuBar.
  h.popups.push_back({index, *set, root, x, y});
  return h.popup_answer;
}

void Stack(void* ctx, int32_t index, HostStacking order) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists) return;
  // Only these two orders touch the topmost flag; others are just recorded and counted.
  if (order == HostStacking::kTopmost) w.topmost = true;
  if (order == HostStacking::kNotTopmost) w.topmost = false;
  w.last_stacking = order;
  ++w.stackings;
}

uint32_t Style(void* ctx, int32_t index) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  return h.windows[index].exists ? h.windows[index].style : 0;
}

void PostSystemCommand(void* ctx, int32_t index, uint32_t command) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  if (!h.windows[index].exists) return;
  HostEvent ev = NewEvent(HostEventKind::kSystemCommand, index);
  ev.code = command;
  // The last field marks a user command, which Pump passes on to CarryOut after delivery. The
  // window's state therefore changes only when the queue is pumped, not during this call.
  h.queue.push_back({ev, {}, true});
}

void SetCursorShape(void* ctx, HostCursorShape shape) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  h.cursor_shape = shape;
  // A shape replaces an image as the cursor in use. The old image data stays in the record, so
  // tests must look at this flag first.
  h.has_cursor_image = false;
}

bool SetCursorImage(void* ctx, const uint8_t* bgra, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // A refused image leaves the previous cursor in place.
  if (h.cursor_image_fails) return false;
  h.has_cursor_image = true;
  // Rows must follow each other without padding, at 4 bytes a pixel: a 32x32 image is 4096 bytes.
  h.cursor_image.bgra.assign(bgra, bgra + size_t(width) * size_t(height) * 4);
  h.cursor_image.width = width;
  h.cursor_image.height = height;
  h.cursor_image.hot_x = hot_x;
  h.cursor_image.hot_y = hot_y;
  return true;
}

void TraySet(void* ctx, const uint8_t* bgra, const char* tip) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // Three calls in a row count as 1 add and 2 changes; after TrayRemove the next call is an add
  // again.
  if (h.tray.shown) {
    ++h.tray.changes;
  } else {
    ++h.tray.adds;
  }
  h.tray.shown = true;
  // A null icon clears the image but the tray entry stays shown.
  if (bgra) {
    h.tray.icon.assign(bgra, bgra + kTrayIconSide * kTrayIconSide * 4);
  } else {
    h.tray.icon.clear();
  }
  h.tray.tip = tip;
}

void TrayRemove(void* ctx) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  h.tray.shown = false;
  h.tray.icon.clear();
}

const WindowHostBackend kFakeWindows = {
    .create = Create,
    .destroy = Destroy,
    .exists = Exists,
    .handle = Handle,
    .native_id = NativeId,
    .set_title = SetTitle,
    .set_style = SetStyle,
    .show = Show,
    .shown = Shown,
    .activate = Activate,
    .active = Active,
    .get_geometry = GetGeometry,
    .move = Move,
    .resize = Resize,
    .set_size_limits = SetSizeLimits,
    .get_state = GetState,
    .set_state = SetState,
    .start_drag = StartDrag,
    .flash = Flash,
    .set_shape = SetShape,
    .clear_shape = ClearShape,
    .set_cursor_visible = SetCursorVisible,
    .cursor_visible = CursorVisible,
    .cursor_pos = CursorPos,
    .set_cursor_pos = SetCursorPos,
    .screen_to_client = ScreenToClient,
    .keyboard_state = KeyboardState,
    .clear_keyboard_state = ClearKeyboardState,
    .set_menu_bar = SetMenuBar,
    .popup_menu = PopupMenu,
    .stack = Stack,
    .style = Style,
    .post_system_command = PostSystemCommand,
    .set_cursor_shape = SetCursorShape,
    .set_cursor_image = SetCursorImage,
    .tray_set = TraySet,
    .tray_remove = TrayRemove,
    .ctx = &TheFakeWindowHost,
};

// Pictures.

PresentSurface SurfaceOf(FakeWindow& w) {
  // The last value is the row length in pixels, not bytes. Place may replace the picture buffer,
  // so a surface must not be kept after the lock is released.
  return {w.picture.data(), w.geometry.client_width, w.geometry.client_height, size_t(w.geometry.client_width)};
}

// Does the checks shared by Picture and Fill, answering -1 for a bad index or a missing window.
// The draw function runs with the lock held, so it must not call the window functions.
template <class Draw>
int DrawInto(void* ctx, int32_t index, Draw&& draw) {
  if (index < 0 || index >= kHostWindowCount) return -1;
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists) return -1;
  // Settling comes before the draw, so the draw has the last word on the picture's pixels.
  SettlePresentView(SurfaceOf(w), &w.view);
  draw(SurfaceOf(w));
  return 0;
}

int Picture(void* ctx, int32_t index, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const void* pixels,
            int32_t src_width, int32_t src_height, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  return DrawInto(ctx, index, [&](const PresentSurface& s) {
    DrawPictureInto(s, dx, dy, dw, dh, pixels, src_width, src_height, sx, sy, sw, sh);
  });
}

int Fill(void* ctx, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t bgrx) {
  return DrawInto(ctx, index, [&](const PresentSurface& s) { FillPictureInto(s, x, y, width, height, bgrx); });
}

bool Snapshot(void* ctx, int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  if (index < 0 || index >= kHostWindowCount) return false;
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  const FakeWindow& w = h.windows[index];
  if (!w.exists) return false;
  // The view is passed as const, so a snapshot leaves it unsettled. SurfaceOf needs a record that
  // is not const, which is why `w` is not used for it.
  SnapshotWithView(SurfaceOf(h.windows[index]), w.view, pixels);
  *width = w.geometry.client_width;
  *height = w.geometry.client_height;
  return true;
}

// Any thread may hand over a view here: the fake has no paint that could read it at the wrong time.
int View(void* ctx, int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height, int32_t cx,
         int32_t cy, int32_t cw, int32_t ch) {
  if (index < 0 || index >= kHostWindowCount) return -1;
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  FakeWindow& w = h.windows[index];
  if (!w.exists) return -1;
  // The latest result is stored even when it is empty, while the list below takes only results
  // that are not.
  w.view_repaint = SetPresentView(SurfaceOf(w), &w.view, x, y, pixels, width, height, cx, cy, cw, ch);
  if (!w.view_repaint.Empty()) {
    // The latest ones are what tests read; a long game keeps no more.
    if (w.view_repaints.size() >= 256) w.view_repaints.erase(w.view_repaints.begin());
    w.view_repaints.push_back(w.view_repaint);
  }
  return 0;
}

// Carries source, row width and target to SendRows through the stream's context pointer. Both
// buffers have `width` pixels in a row.
struct SentRows {
  const uint32_t* pixels;
  int32_t width;
  uint32_t* out;
};

void SendRows(void* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const SentRows& s = *static_cast<const SentRows*>(ctx);
  for (int32_t y = y0; y < y1; ++y) {
    // The ends x1 and y1 are excluded, and pixels land at the index they came from. With width 10,
    // row 2 and x from 3 to 7, indexes 23 to 26 are copied.
    const size_t row = size_t(y) * size_t(s.width);
    std::copy(s.pixels + row + x0, s.pixels + row + x1, s.out + row + x0);
  }
}

// A shown window repaints at once, as the Qt windows do; the rows sent are kept for the tests. The
// lock is not held while the engine composes.
int ViewComposed(void* ctx, int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height,
                 const PresentSpan* rects, int32_t count, PresentComposer compose, void* compose_ctx) {
  if (index < 0 || index >= kHostWindowCount || !compose) return -1;
  FakeWindowHost& h = Host(ctx);
  SentRows sent{static_cast<const uint32_t*>(pixels), width, nullptr};
  {
    Guard g(h.lock);
    FakeWindow& w = h.windows[index];
    // If the window is hidden or does not show this view, the caller gets -1 and compose is not
    // called.
    if (!w.exists || !w.shown || !ViewShows(w.view, pixels, x, y, width, height)) return -1;
    // Each rectangle is its own entry, and a full list drops its oldest for each one: with 256
    // entries, two new rectangles push out two.
    for (int32_t i = 0; i < count; ++i) {
      if (w.view_repaints.size() >= 256) w.view_repaints.erase(w.view_repaints.begin());
      w.view_repaints.push_back(rects[i]);
    }
    // At an unchanged size the old contents stay, so parts not sent this time still hold the
    // pixels of an earlier repaint. The pointer is taken after the resize because that may move
    // the buffer.
    w.sent_rows.resize(size_t(width) * size_t(height));
    sent.out = w.sent_rows.data();
    ++w.composed_repaints;
  }
  const PresentRowStream stream{SendRows, &sent};
  // The stream and its context live on this stack frame, so compose must send its rows before it
  // returns and must not keep the stream.
  compose(compose_ctx, &stream);
  return 0;
}

void PixelsGone(void* ctx, const void* pixels) {
  FakeWindowHost& h = Host(ctx);
  Guard g(h.lock);
  // Several windows may show the same pixels, so the search does not stop at the first match.
  for (FakeWindow& w : h.windows) {
    if (w.view.pixels == pixels) SettlePresentView(SurfaceOf(w), &w.view);
  }
}

const PresentBackend kFakePresent = {Picture, Fill, Snapshot, View, PixelsGone, ViewComposed, &TheFakeWindowHost};

// The event pump: hands over the queue, one event at a time without the lock, since the engine's
// handlers call back into the windows.

// A system command that the user gave: carried out unless the engine swallowed it.
void CarryOut(FakeWindowHost& h, const HostEvent& ev, int result) {
  if (result == 1) return;
  {
    Guard g(h.lock);
    FakeWindow& w = h.windows[ev.window];
    if (!w.exists) return;
    switch (ev.code) {
      // These three change only the recorded state; they queue no event and leave the geometry
      // alone.
      case kSysCommandMinimize: w.state = HostWindowState::kMinimized; return;
      case kSysCommandMaximize: w.state = HostWindowState::kMaximized; return;
      case kSysCommandRestore: w.state = HostWindowState::kNormal; return;
      // Close leaves the switch and the guard's scope first, because the engine's handler may
      // destroy the window, which takes the lock. The window is not removed here; the engine only
      // gets the event.
      case kSysCommandClose: break;
      default: return;
    }
  }
  DeliverHostEvent(NewEvent(HostEventKind::kClose, ev.window));
}

bool Pump(void* ctx) {
  FakeWindowHost& h = Host(ctx);
  // Runs until the queue is empty, including events that handlers add on the way. A quit set by
  // the test is therefore reported, as false, only after everything queued has been delivered.
  for (;;) {
    FakeQueuedEvent q;
    {
      Guard g(h.lock);
      if (h.queue.empty()) return !h.quit;
      q = std::move(h.queue.front());
      h.queue.pop_front();
    }
    std::vector<const char*> names;
    for (const std::string& f : q.files) names.push_back(f.c_str());
    // Replaces whatever file pointers the event was queued with. The new ones point into `q`, so
    // they hold only for this delivery, and a handler that needs the names later must copy them.
    q.event.files = names.data();
    q.event.file_count = uint32_t(names.size());
    const int result = DeliverHostEvent(q.event);
    if (q.user_command) CarryOut(h, q.event, result);
  }
}

bool MainWindowActive(void* ctx) { return Active(ctx, 0); }

// Takes the first monitor of the display list, or 1920x1080 if the list is empty. It does not
// touch the host record and so needs no lock.
void DesktopSize(void*, int32_t* width, int32_t* height) {
  const std::vector<DisplayRect> monitors = DisplayMonitors();
  *width = monitors.empty() ? 1920 : monitors[0].width;
  *height = monitors.empty() ? 1080 : monitors[0].height;
}

// CursorPos also serves the window backend, so both report the same position.
const EventPumpBackend kFakePump = {Pump, MainWindowActive, CursorPos, DesktopSize, &TheFakeWindowHost};

}  // namespace

void InstallFakeWindowHost() {
  {
    Guard g(TheFakeWindowHost.lock);
    // The host holds a mutex and cannot be assigned as a whole, so its parts are reset one by one;
    // a new field needs its own line here. No events are sent for windows that vanish this way.
    for (FakeWindow& w : TheFakeWindowHost.windows) w = FakeWindow{};
    TheFakeWindowHost.cursor_visible = true;
    TheFakeWindowHost.cursor_known = true;
    TheFakeWindowHost.cursor_x = TheFakeWindowHost.cursor_y = 0;
    std::fill_n(TheFakeWindowHost.keys, 256, 0);
    TheFakeWindowHost.quit = false;
    TheFakeWindowHost.queue.clear();
    TheFakeWindowHost.popups.clear();
    TheFakeWindowHost.popup_answer = 0;
    TheFakeWindowHost.cursor_shape = HostCursorShape::kArrow;
    TheFakeWindowHost.cursor_image_fails = false;
    TheFakeWindowHost.has_cursor_image = false;
    TheFakeWindowHost.cursor_image = FakeCursorImage{};
    TheFakeWindowHost.tray = FakeTray{};
  }
  SetWindowHostBackend(&kFakeWindows);
  SetPresentBackend(&kFakePresent);
  SetEventPumpBackend(&kFakePump);
}

void RemoveFakeWindowHost() {
  // The pump goes first, so it is no longer installed when the window backend is taken away.
  SetEventPumpBackend(nullptr);
  SetPresentBackend(nullptr);
  SetWindowHostBackend(nullptr);
}

void FakePostHostEvent(const HostEvent& event, const std::vector<std::string>& files) {
  Guard g(TheFakeWindowHost.lock);
  // The names are copied, so the caller's list may go away before the pump runs. With the last
  // field false, a system command posted here is delivered but not carried out.
  TheFakeWindowHost.queue.push_back({event, files, false});
}

void FakeUserSystemCommand(int32_t index, uint32_t command) {
  HostEvent ev = NewEvent(HostEventKind::kSystemCommand, index);
  ev.code = command;
  // Whether the window exists is not checked here; CarryOut looks when the command is pumped, and
  // does nothing if the window is gone by then.
  Guard g(TheFakeWindowHost.lock);
  TheFakeWindowHost.queue.push_back({ev, {}, true});
}
