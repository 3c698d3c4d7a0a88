/*
 * Routes window, cursor, keyboard, menu and tray calls to one installed table of functions, and
 * events the other way, to one installed sink. Calls about a window check its index first, and
 * some check their other arguments too, so a backend can rely on what was checked here. A refused
 * call returns the same neutral value that the table without windows gives. The backend and the
 * sink sit behind atomic pointers and are not copied, so both objects must outlive their use.
 */
#include "platform/window_host.h"

#include <algorithm>
#include <atomic>

namespace {

std::atomic<const HostEventSink*> g_sink{nullptr};
// Not atomic, unlike its neighbours: deliveries and readers of the depth have to stay on one
// thread.
int g_delivery_depth = 0;

// Without a window system: no windows, no keys; the cursor's asked visibility is kept for readers.
std::atomic<bool> g_no_windows_cursor_visible{true};

int NoCreate(void*, int32_t, const HostWindowSpec*) { return 0; }
void NoIndex(void*, int32_t) {}
bool NoFlag(void*, int32_t) { return false; }
void* NoHandle(void*, int32_t) { return nullptr; }
uint64_t NoNativeId(void*, int32_t) { return 0; }
void NoTitle(void*, int32_t, const char*) {}
void NoStyle(void*, int32_t, uint32_t) {}
void NoShow(void*, int32_t, bool) {}
bool NoGeometry(void*, int32_t, HostWindowGeometry*) { return false; }
void NoPoint(void*, int32_t, int32_t, int32_t) {}
void NoLimits(void*, int32_t, int32_t, int32_t, int32_t, int32_t) {}
HostWindowState NoGetState(void*, int32_t) { return HostWindowState::kNormal; }
void NoSetState(void*, int32_t, HostWindowState) {}
void NoFlash(void*, int32_t, int32_t, int32_t) {}
int NoShape(void*, int32_t, const ShapeRun*, int32_t) { return -1; }
// Keeps the request, so that HostCursorVisible gives back what was last asked even with no cursor
// to show or hide.
void NoSetCursorVisible(void*, bool visible) { g_no_windows_cursor_visible.store(visible); }
bool NoCursorVisible(void*) { return g_no_windows_cursor_visible.load(); }
bool NoCursorPos(void*, int32_t*, int32_t*) { return false; }
void NoSetCursorPos(void*, int32_t, int32_t) {}
bool NoScreenToClient(void*, int32_t, int32_t*, int32_t*) { return false; }
// Writes all 256 entries, since the caller's array may hold anything before the call.
void NoKeyboard(void*, uint8_t out[256]) {
  for (int i = 0; i < 256; ++i) out[i] = 0;
}
void NoClearKeyboard(void*) {}
void NoMenuBar(void*, int32_t, const HostMenuSet*, int32_t) {}
uint32_t NoPopup(void*, int32_t, const HostMenuSet*, int32_t, int32_t, int32_t) { return 0; }
void NoStack(void*, int32_t, HostStacking) {}
uint32_t NoStyleBits(void*, int32_t) { return 0; }
void NoSystemCommand(void*, int32_t, uint32_t) {}
void NoCursorShape(void*, HostCursorShape) {}
bool NoCursorImage(void*, const uint8_t*, int32_t, int32_t, int32_t, int32_t) { return false; }
void NoTraySet(void*, const uint8_t*, const char*) {}
void NoTrayRemove(void*) {}

// Each entry needs a function, because the wrappers call through the table without a null check. A
// field added to the struct but left out here would be a null pointer, and calling it would crash.
const WindowHostBackend kNoWindows = {
    .create = NoCreate,
    .destroy = NoIndex,
    .exists = NoFlag,
    .handle = NoHandle,
    .native_id = NoNativeId,
    .set_title = NoTitle,
    .set_style = NoStyle,
    .show = NoShow,
    .shown = NoFlag,
    .activate = NoIndex,
    .active = NoFlag,
    .get_geometry = NoGeometry,
    .move = NoPoint,
    .resize = NoPoint,
    .set_size_limits = NoLimits,
    .get_state = NoGetState,
    .set_state = NoSetState,
    .start_drag = NoFlag,
    .flash = NoFlash,
    .set_shape = NoShape,
    .clear_shape = NoIndex,
    .set_cursor_visible = NoSetCursorVisible,
    .cursor_visible = NoCursorVisible,
    .cursor_pos = NoCursorPos,
    .set_cursor_pos = NoSetCursorPos,
    .screen_to_client = NoScreenToClient,
    .keyboard_state = NoKeyboard,
    .clear_keyboard_state = NoClearKeyboard,
    .set_menu_bar = NoMenuBar,
    .popup_menu = NoPopup,
    .stack = NoStack,
    .style = NoStyleBits,
    .post_system_command = NoSystemCommand,
    .set_cursor_shape = NoCursorShape,
    .set_cursor_image = NoCursorImage,
    .tray_set = NoTraySet,
    .tray_remove = NoTrayRemove,
    .ctx = nullptr,
};

// Never null: SetWindowHostBackend stores kNoWindows in place of null.
std::atomic<const WindowHostBackend*> g_backend{&kNoWindows};

// A wrapper calls this once and takes both the function and `ctx` from the result. Loading twice
// could pair one backend's function with another's context if the backend changed in between.
const WindowHostBackend* Backend() { return g_backend.load(std::memory_order_acquire); }

// Valid indexes run from 0 to kHostWindowCount - 1.
bool ValidIndex(int32_t index) { return index >= 0 && index < kHostWindowCount; }

// Every submenu link points further down the list, so a backend that follows the links always ends.
bool ValidMenuSet(const HostMenuSet* set, int32_t root) {
  // The sign is tested before the cast, as a negative root would turn into a huge size_t. An empty
  // set fails here for every root.
  if (!set || root < 0 || static_cast<size_t>(root) >= set->menus.size()) return false;
  const int32_t count = static_cast<int32_t>(set->menus.size());
  for (int32_t m = 0; m < count; ++m) {
    for (const HostMenuItem& item : set->menus[m]) {
      // -1 marks an item without a submenu. With three menus, menu 0 may link to 1 or 2, menu 1
      // only to 2, and menu 2 to none; a link to itself or backwards could form a loop. All menus
      // are checked, including those the root does not reach.
      if (item.submenu != -1 && (item.submenu <= m || item.submenu >= count)) return false;
    }
  }
  return true;
}

}  // namespace

// Only the pointer changes: windows made through the former backend are neither destroyed nor
// handed over here.
void SetWindowHostBackend(const WindowHostBackend* backend) {
  g_backend.store(backend ? backend : &kNoWindows, std::memory_order_release);
}

// Compares addresses, so any installed backend counts as a window system, a test's fake included.
bool HostWindowSystemPresent() { return Backend() != &kNoWindows; }

// Null is stored as it is and turns delivery off.
void SetHostEventSink(const HostEventSink* sink) { g_sink.store(sink, std::memory_order_release); }

int DeliverHostEvent(const HostEvent& event) {
  const HostEventSink* sink = g_sink.load(std::memory_order_acquire);
  // Without a sink the event is dropped, and its sender gets 0 as if a handler had returned it.
  if (!sink || !sink->on_event) return 0;
  // The count stays raised while the handler runs. A handler that causes another delivery makes it
  // 2 for the inner one, and it is back at 0 when the outermost returns.
  ++g_delivery_depth;
  const int result = sink->on_event(sink->ctx, &event);
  --g_delivery_depth;
  return result;
}

int HostEventDeliveryDepth() { return g_delivery_depth; }

int HostWindowCreate(int32_t index, const HostWindowSpec* spec) {
  if (!ValidIndex(index) || !spec) return 0;
  const WindowHostBackend* b = Backend();
  return b->create(b->ctx, index, spec);
}

void HostWindowDestroy(int32_t index) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->destroy(b->ctx, index);
}

bool HostWindowExists(int32_t index) {
  if (!ValidIndex(index)) return false;
  const WindowHostBackend* b = Backend();
  return b->exists(b->ctx, index);
}

void* HostWindowHandle(int32_t index) {
  if (!ValidIndex(index)) return nullptr;
  const WindowHostBackend* b = Backend();
  return b->handle(b->ctx, index);
}

uint64_t HostWindowNativeId(int32_t index) {
  if (!ValidIndex(index)) return 0;
  const WindowHostBackend* b = Backend();
  return b->native_id(b->ctx, index);
}

void HostWindowSetTitle(int32_t index, const char* title) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->set_title(b->ctx, index, title);
}

void HostWindowSetStyle(int32_t index, uint32_t style) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->set_style(b->ctx, index, style);
}

void HostWindowShow(int32_t index, bool shown) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->show(b->ctx, index, shown);
}

bool HostWindowShown(int32_t index) {
  if (!ValidIndex(index)) return false;
  const WindowHostBackend* b = Backend();
  return b->shown(b->ctx, index);
}

void HostWindowActivate(int32_t index) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->activate(b->ctx, index);
}

bool HostWindowActive(int32_t index) {
  if (!ValidIndex(index)) return false;
  const WindowHostBackend* b = Backend();
  return b->active(b->ctx, index);
}

// `out` is left unwritten when the index is refused, so callers have to look at the result before
// using it.
bool HostWindowGetGeometry(int32_t index, HostWindowGeometry* out) {
  if (!ValidIndex(index)) return false;
  const WindowHostBackend* b = Backend();
  return b->get_geometry(b->ctx, index, out);
}

void HostWindowMove(int32_t index, int32_t x, int32_t y) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->move(b->ctx, index, x, y);
}

void HostWindowResize(int32_t index, int32_t client_width, int32_t client_height) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->resize(b->ctx, index, client_width, client_height);
}

void HostWindowSetSizeLimits(int32_t index, int32_t min_width, int32_t min_height, int32_t max_width,
                             int32_t max_height) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->set_size_limits(b->ctx, index, min_width, min_height, max_width, max_height);
}

HostWindowState HostWindowGetState(int32_t index) {
  if (!ValidIndex(index)) return HostWindowState::kNormal;
  const WindowHostBackend* b = Backend();
  return b->get_state(b->ctx, index);
}

void HostWindowSetState(int32_t index, HostWindowState state) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->set_state(b->ctx, index, state);
}

bool HostWindowStartDrag(int32_t index) {
  if (!ValidIndex(index)) return false;
  const WindowHostBackend* b = Backend();
  return b->start_drag(b->ctx, index);
}

void HostWindowFlash(int32_t index, int32_t count, int32_t interval_ms) {
  // A count below 1 does nothing, and a negative interval is raised to 0: -5 reaches the backend
  // as 0.
  if (!ValidIndex(index) || count < 1) return;
  const WindowHostBackend* b = Backend();
  b->flash(b->ctx, index, count, std::max(interval_ms, 0));
}

int HostWindowSetShape(int32_t index, const ShapeRun* runs, int32_t count) {
  // Zero runs are accepted, even with a null pointer. A count equal to kShapeRunLimit is refused,
  // which agrees with BuildShapeRuns: it fails rather than return that many.
  if (!ValidIndex(index) || count < 0 || count >= kShapeRunLimit || (count > 0 && !runs)) return -1;
  for (int32_t i = 0; i < count; ++i) {
    // `right` is exclusive: left 3, right 4 is one pixel, while left 3, right 3 is empty and
    // refused. All runs are checked before the backend is called, so one bad run rejects the whole
    // shape and no part of it is applied.
    if (runs[i].left < 0 || runs[i].right <= runs[i].left || runs[i].y < 0) return -1;
  }
  const WindowHostBackend* b = Backend();
  return b->set_shape(b->ctx, index, runs, count);
}

void HostWindowClearShape(int32_t index) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->clear_shape(b->ctx, index);
}

void HostSetCursorVisible(bool visible) {
  const WindowHostBackend* b = Backend();
  b->set_cursor_visible(b->ctx, visible);
}

bool HostCursorVisible() {
  const WindowHostBackend* b = Backend();
  return b->cursor_visible(b->ctx);
}

bool HostCursorPos(int32_t* x, int32_t* y) {
  const WindowHostBackend* b = Backend();
  return b->cursor_pos(b->ctx, x, y);
}

void HostSetCursorPos(int32_t x, int32_t y) {
  const WindowHostBackend* b = Backend();
  b->set_cursor_pos(b->ctx, x, y);
}

bool HostScreenToClient(int32_t index, int32_t* x, int32_t* y) {
  if (!ValidIndex(index)) return false;
  const WindowHostBackend* b = Backend();
  return b->screen_to_client(b->ctx, index, x, y);
}

void HostKeyboardState(uint8_t out[256]) {
  const WindowHostBackend* b = Backend();
  b->keyboard_state(b->ctx, out);
}

void HostClearKeyboardState() {
  const WindowHostBackend* b = Backend();
  b->clear_keyboard_state(b->ctx);
}

void HostWindowSetMenuBar(int32_t index, const HostMenuSet* set, int32_t root) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  // A malformed set does not cancel the call; it reaches the backend as null. `root` is passed on
  // unchanged and may then be out of range, so a backend must test the set before using it.
  b->set_menu_bar(b->ctx, index, ValidMenuSet(set, root) ? set : nullptr, root);
}

// Lets a caller test a set beforehand, since HostPopupMenu answers 0 for a malformed one and the
// menu bar call reports nothing.
bool HostMenuSetWellFormed(const HostMenuSet* set, int32_t root) { return ValidMenuSet(set, root); }

uint32_t HostPopupMenu(int32_t index, const HostMenuSet* set, int32_t root, int32_t x, int32_t y) {
  // Unlike the menu bar, a malformed set stops here and the backend is not called.
  if (!ValidIndex(index) || !ValidMenuSet(set, root)) return 0;
  const WindowHostBackend* b = Backend();
  return b->popup_menu(b->ctx, index, set, root, x, y);
}

void HostWindowStack(int32_t index, HostStacking order) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->stack(b->ctx, index, order);
}

uint32_t HostWindowStyle(int32_t index) {
  if (!ValidIndex(index)) return 0;
  const WindowHostBackend* b = Backend();
  return b->style(b->ctx, index);
}

void HostWindowPostSystemCommand(int32_t index, uint32_t command) {
  if (!ValidIndex(index)) return;
  const WindowHostBackend* b = Backend();
  b->post_system_command(b->ctx, index, command);
}

void HostSetCursorShape(HostCursorShape shape) {
  const WindowHostBackend* b = Backend();
  b->set_cursor_shape(b->ctx, shape);
}

bool HostSetCursorImage(const uint8_t* bgra, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y) {
  // The cap also keeps size arithmetic within 32 bits: 8192 * 8192 * 4 is 268435456 bytes.
  if (!bgra || width < 1 || height < 1 || width > 8192 || height > 8192) return false;
  // The hot spot must be a pixel of the image: at width 32, hot_x may be 0 to 31.
  if (hot_x < 0 || hot_y < 0 || hot_x >= width || hot_y >= height) return false;
  const WindowHostBackend* b = Backend();
  return b->set_cursor_image(b->ctx, bgra, width, height, hot_x, hot_y);
}

void HostTraySet(const uint8_t* bgra, const char* tip) {
  const WindowHostBackend* b = Backend();
  // A null tip becomes an empty string, so backends need no null check for it; `bgra` is passed on
  // unchecked and may be null.
  b->tray_set(b->ctx, bgra, tip ? tip : "");
}

void HostTrayRemove() {
  const WindowHostBackend* b = Backend();
  b->tray_remove(b->ctx);
}
