/*
 * Turns host window events into engine state. GameWindowMessage finds the record of the window and
 * passes the event on; the handlers set flags that scripts later read and clear through the system
 * variables connected by InstallWindowEventSources. Events can arrive on another thread than the
 * one that composes pictures, so the flags are atomics, the dropped-file list has a lock, and
 * repaints and drag clicks are noted here and finished later by ServeRepaintRequests and
 * TakePictureDrag. Closing runs from the system command, where the close mode decides, to the
 * close event, which frees the slot and destroys the window.
 */
#include "shell/window_messages.h"

#include <algorithm>
#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/cpu_present.h"
#include "platform/gui_call_queue.h"
#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "script/commands/system_vars_sources.h"
#include "script/object_tree.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/host_commands.h"
#include "shell/input_cursor.h"
#include "shell/input_state.h"
#include "shell/menu_sets.h"
#include "shell/message_pump.h"
#include "shell/process_flags.h"
#include "shell/user_settings.h"
#include "shell/window_present.h"
#include "shell/window_records.h"
#include "shell/window_size.h"

WindowEventFlagsRecord WindowEventFlags;
std::atomic<int64_t> MenuCommand{0};
PictureDragStateRecord PictureDragState = {0, nullptr, {0}};

namespace {

// A picture-drag click's coordinates are kept in 28 bits each.
constexpr int32_t kClickCoordinateLimit = 1 << 28;
// One flag for each window, so several requests before the next frame step become a single
// repaint.
std::atomic<uint8_t> g_repaint_requested[kWindowCount];

int OnHostEvent(void*, const HostEvent* event) { return GameWindowMessage(event); }

const std::string& CloseQuestion() {
  // Converted once and kept for the whole run, so the pointer given to the prompt stays valid.
  static const std::string text = Utf8ToCp932("終了します。よろしいですか？");
  return text;
}

WindowRecord* RecordOf(int32_t index) {
  // Gives null both for an index out of range and for a window without a record.
  return index >= 0 && index < kWindowCount ? WindowRecordTable.records[index] : nullptr;
}

// Counted from 1, so that 0 in a request flag can mean "no request": the main window is reported
// as 1.
uint8_t WindowNumber(const WindowRecord* r) { return static_cast<uint8_t>(r->index + 1); }

// Close mode 1: asks, with the scripts held, and quits on Yes.
int ConfirmClose(WindowRecord* record) {
  // Raised only while the prompt is open. It is lowered before the answer is looked at, so that
  // both answers release it.
  ModalPromptActive.store(1);
  RequestCursorShow();
  ApplyCursorRequest();
  const bool yes = GetNoticeBackend()->ask_yes_no(GameTitle(), CloseQuestion().c_str(), true);
  ModalPromptActive.store(0);
  if (!yes) return 0;
  StopFlag.store(1);
  return 1;
}

int HandleClose(WindowRecord* record) {
  const uint8_t mode = record->close_mode.load();
  switch (mode) {
    // The window stays open and only the flag is set; the scripts decide what follows.
    case kCloseReport: WindowEventFlags.close_request.store(1); return 0;
    case kCloseConfirm: return ConfirmClose(record);
    // Lets the close go on without raising the stop flag, so the run continues.
    case kCloseWindow: return 1;
    default:  // 2, and any value above 3
      StopFlag.store(1);
      return 1;
  }
}

void RepaintNow(WindowRecord* record) {
  CgRecord* root = CgRecordOf(record->root_cg);
  if (!root) return;
  // The whole picture, with inclusive edges, is presented from what was last composed. The redraw
  // mark then has it composed afresh later.
  root->update = {0, 0, int64_t{root->width} - 1, int64_t{root->height} - 1};
  PresentWindowImage(record, root);
  root->needs_redraw = 1;
}

// The absolute position of a CG: its own and every ancestor's position up to the unnamed root.
void AbsolutePosition(const ObjectTreeNode* node, int64_t* x, int64_t* y) {
  *x = *y = 0;
  // Nodes without a CG record add nothing. A CG at (10, 20) under a parent at (100, 50) comes out
  // at (110, 70).
  for (const ObjectTreeNode* n = node; n && n->name_length > 0; n = n->parent) {
    if (const CgRecord* r = CgRecordOf(n)) {
      *x += static_cast<int32_t>(r->x);
      *y += static_cast<int32_t>(r->y);
    }
  }
}

// Window-event system variables.
uint32_t DroppedCount() { return WindowEventFlags.dropped_count.load(); }
void SetDroppedCount(uint32_t count) { WindowEventFlags.dropped_count.store(count); }
const char* DroppedName(uint32_t index) {
  std::lock_guard<std::mutex> g(WindowEventFlags.dropped_lock);
  // Scripts can write the count, so it may be larger than the list; both limits are needed.
  if (index >= WindowEventFlags.dropped_count.load() || index >= WindowEventFlags.dropped_files.size()) return nullptr;
  // The pointer is used after the lock is gone. OnDropFiles moves the list to retired_files, and
  // moving a vector leaves its strings in place, so a name outlives the next drop but not the one
  // after.
  return WindowEventFlags.dropped_files[index].c_str();
}
std::atomic<uint8_t>& EventByteOf(WindowEventByte which) {
  switch (which) {
    case kEventMaximise: return WindowEventFlags.maximise_request;
    case kEventMinimise: return WindowEventFlags.minimise_request;
    case kEventClose: return WindowEventFlags.close_request;
    default: return WindowEventFlags.fullscreen_request;
  }
}
uint8_t EventByte(WindowEventByte which) { return EventByteOf(which).load(); }
void SetEventByte(WindowEventByte which, uint8_t value) { EventByteOf(which).store(value); }
uint32_t LastKey() { return WindowEventFlags.last_key.load(); }
void SetLastKey(uint32_t value) { WindowEventFlags.last_key.store(value); }
uint32_t LastMouseButton() { return WindowEventFlags.mouse_button.load(); }
void SetLastMouseButton(uint32_t value) { WindowEventFlags.mouse_button.store(value); }
int64_t MenuCommandValue() { return MenuCommand.load(); }
void SetMenuCommandValue(int64_t value) { MenuCommand.store(value); }

// The latest wheel turn, which the next input update reads.
void OnMouseWheel(int32_t delta) {
  // Clamped so that a large turn cannot change sign when narrowed: 40000 is stored as 32767, not
  // as -25536. A new turn replaces the one before it.
  WheelDelta.store(static_cast<int16_t>(std::clamp(delta, -32768, 32767)), std::memory_order_relaxed);
}

}  // namespace

const HostEventSink GameWindowEventSink = {OnHostEvent, nullptr};

const char* GameTitle() { return EngineConfig.game_title[0] ? EngineConfig.game_title : " "; }

int GameWindowMessage(const HostEvent* ev) {
  WindowRecord* r = RecordOf(ev->window);
  if (!r) return 0;
  switch (ev->kind) {
    case HostEventKind::kKeyDown:
      // System keys (Alt held, F10) are not key presses for the scripts.
      if (!ev->sys) WindowEventFlags.last_key.store(ev->code);
      return 0;
    case HostEventKind::kMouseMove: MouseMovedByte.store(0x80, std::memory_order_relaxed); return 0;
    case HostEventKind::kMouseDown:
      // Other buttons leave the last value as it is.
      if (ev->code == 1 || ev->code == 2 || ev->code == 4) WindowEventFlags.mouse_button.store(ev->code);
      if (ev->code == 1) NotePictureDragClick(r);
      return 0;
    case HostEventKind::kWheel: OnMouseWheel(ev->delta); return 0;
    case HostEventKind::kActivate: OnActivate(r, ev->active); return 0;
    case HostEventKind::kSystemCommand:
      // The caption belongs to the window manager's frame: a double-click on it reaches us only as
      // the maximise it already caused. With the user setting on it asks for full screen instead,
      // and swallowing the command puts the window back.
      if (CaptionDoubleClickSwitch == 1 && ev->after_the_fact && (ev->code & 0xFFF0) == kSysCommandMaximize) {
        WindowEventFlags.fullscreen_request.store(WindowNumber(r));
        return 1;
      }
      // The two results have opposite meanings: the handler gives 0 to swallow a command, while
      // this function gives 1.
      return HandleSystemMenuCommand(r, ev->code) == 0 ? 1 : 0;
    case HostEventKind::kClose: OnCloseWindow(r); return 0;
    case HostEventKind::kMove:
      if (r->index == 0) OnMove(ev->x, ev->y);
      return 0;
    case HostEventKind::kResize:
      if (r->index == 0) {
        OnSize(r, ev->width, ev->height, HostWindowGetState(0));
      } else {
        OnSubWindowResize(r, ev->width, ev->height, HostWindowGetState(r->index));
      }
      return 0;
    case HostEventKind::kPaint: RepaintWindow(r); return 0;
    case HostEventKind::kDropFiles: OnDropFiles(ev->files, ev->file_count); return 0;
    case HostEventKind::kMenuCommand: MenuCommand.store(ev->code & 0xFFFF); return 0;
    case HostEventKind::kTrayClick:
      if (r->index == 0) OnTrayClick(r, ev->code);
      return 0;
    default: return 0;
  }
}

int HandleSystemMenuCommand(WindowRecord* r, uint32_t command) {
  // Compared as a whole value, before the mask below could alter it.
  if (command == kResetSizeMenuCommand) {
    // The scripts decide what resetting the size means.
    MenuCommand.store(kResetSizeMenuCommand);
    return 0;
  }
  switch (command & 0xFFF0) {
    case kSysCommandMinimize:
      // The request is noted even when the record forbids minimising, so scripts learn of the
      // attempt either way.
      WindowEventFlags.minimise_request.store(WindowNumber(r));
      if (!r->minimise_allowed) return 0;
      r->minimised.store(1);
      return 1;
    case kSysCommandClose: return HandleClose(r);
    case kSysCommandMaximize:
      WindowEventFlags.maximise_request.store(WindowNumber(r));
      if (!r->maximise_allowed) return 0;
      r->minimised.store(0);
      if (r->index == 0) NoteMainWindowMaximise();
      return 1;
    case kSysCommandRestore:
      // Must come before the flag is cleared, because the size code needs to know whether the
      // window was minimised.
      if (r->index == 0) NoteMainWindowRestore(r->minimised.load() != 0);
      r->minimised.store(0);
      return 1;
    default: return 1;
  }
}

void OnCloseWindow(WindowRecord* r) {
  // The slot is freed first, so from here on the window commands treat the window as closed and
  // can open it again.
  WindowRecordTable.slot_state[r->index].store(-1);
  OnDestroyWindow(r);
}

void OnDestroyWindow(WindowRecord* r) {
  if (r->index == 0) RemoveTrayIcon();
  // The menu bar's menus go with any window that takes the run with it.
  if (r->close_mode.load() != kCloseWindow) DestroyMenuSet(kMenuSetBar);
  HostWindowDestroy(r->index);
  r->window_handle.store(nullptr);
  r->active.store(0);
  r->minimised.store(0);
  // A window in close mode 3 just disappears; any other takes the run with it.
  if (r->close_mode.load() != kCloseWindow) PostQuit(0);
}

void OnTrayClick(WindowRecord* r, uint32_t code) {
  HostWindowActivate(r->index);
  // A left press only brings the window forward and repaints it; any other code goes on to the
  // popup.
  if (code == kTrayClickLeftDown) {
    RepaintWindow(r);
    return;
  }
  // Drawn again whole, through the repaint path, which hands the work to the frame thread when it
  // composes.
  RepaintWindow(r);
  RequestPopup(kMenuSetTray);
}

void OnActivate(WindowRecord* r, uint8_t active) {
  r->active.store(active ? 1 : 0);
  // Becoming active ends the minimised state; losing activity leaves it alone.
  if (active) r->minimised.store(0);
  RepaintWindow(r);
}

void RepaintWindow(WindowRecord* r) {
  if (!r->root_cg) return;
  if (FrameThreadMode && IsGuiThread()) {
    // The frame thread composes and presents; it repaints at its next presentation.
    g_repaint_requested[r->index].store(1);
    return;
  }
  RepaintNow(r);
}

void ServeRepaintRequests() {
  for (int i = 0; i < kWindowCount; ++i) {
    // The flag is taken before the repaint, so a request that comes in meanwhile is kept for the
    // next step.
    if (!g_repaint_requested[i].exchange(0)) continue;
    if (WindowRecord* r = WindowRecordTable.records[i]) RepaintNow(r);
  }
}

void OnDropFiles(const char* const* files, uint32_t count) {
  count = std::min(count, kDroppedFileLimit);
  std::vector<std::string> list;
  list.reserve(count);
  // A null entry becomes an empty name, so the later names keep their places. The list is built
  // before the lock is taken, which keeps the locked part short.
  for (uint32_t i = 0; i < count; ++i) list.emplace_back(files && files[i] ? files[i] : "");
  std::lock_guard<std::mutex> g(WindowEventFlags.dropped_lock);
  // The old list has to be moved away before the new one takes its place, or names still in use
  // would be lost.
  WindowEventFlags.retired_files = std::move(WindowEventFlags.dropped_files);
  WindowEventFlags.dropped_files = std::move(list);
  WindowEventFlags.dropped_count.store(count);
}

void NotePictureDragClick(WindowRecord* r) {
  const int32_t cx = r->cursor_x.load(std::memory_order_relaxed);
  const int32_t cy = r->cursor_y.load(std::memory_order_relaxed);
  // A point outside these bounds lies outside every CG.
  if (cx < 0 || cy < 0 || cx >= kClickCoordinateLimit || cy >= kClickCoordinateLimit) return;
  // Packed into one value so that window, y and x are always read together. A click at x 5, y 3 in
  // window 0 is stored as 1 << 56 | 3 << 28 | 5.
  PictureDragState.pending_click.store(uint64_t(r->index + 1) << 56 | uint64_t(cy) << 28 | uint64_t(cx));
}

int32_t TakePictureDrag() {
  // Taken out even when dragging is off, so an old click cannot start a drag once it is switched
  // on.
  const uint64_t click = PictureDragState.pending_click.exchange(0);
  if (click == 0 || !PictureDragState.enabled) return -1;
  const int32_t index = static_cast<int32_t>(click >> 56) - 1;
  const int32_t cx = static_cast<int32_t>(click & (kClickCoordinateLimit - 1));
  const int32_t cy = static_cast<int32_t>(click >> 28 & (kClickCoordinateLimit - 1));
  const CgRecord* cg = CgRecordOf(PictureDragState.node);
  if (!RecordOf(index) || !cg || !cg->pixels) return -1;
  if (cx >= cg->width || cy >= cg->height) return -1;
  int64_t ax = 0, ay = 0;
  AbsolutePosition(PictureDragState.node, &ax, &ay);
  // The edges are inclusive: a CG at 100 that is 50 wide covers 100 to 149.
  if (cx < ax || cx > ax + cg->width - 1 || cy < ay || cy > ay + cg->height - 1) return -1;
  const uint8_t* p = CgPixelAt(cg, cx - ax, cy - ay);
  // The sum is 0 only when all three bytes are 0, and at most 16777215, so it fits the type. Bytes
  // 0, 0, 1 give 65536, which counts as a hit.
  const int32_t colour = p[0] + p[1] * 256 + p[2] * 65536;
  return colour > 0 ? index : -1;
}

void ForgetPictureDragCg(ObjectTreeNode* node, CgRecord*) {
  // Without this, the next click would read a node that no longer exists. The enabled byte is not
  // changed.
  if (PictureDragState.node == node) PictureDragState.node = nullptr;
}

void InstallWindowEventSources() {
  // Starts out zeroed, so an entry that is not set below stays null.
  SystemVarSourceTable t = {};
  t.dropped_file_count = DroppedCount;
  t.set_dropped_file_count = SetDroppedCount;
  t.dropped_file_name = DroppedName;
  t.event_byte = EventByte;
  t.set_event_byte = SetEventByte;
  t.last_key = LastKey;
  t.set_last_key = SetLastKey;
  t.mouse_button = LastMouseButton;
  t.set_mouse_button = SetLastMouseButton;
  t.menu_command = MenuCommandValue;
  t.set_menu_command = SetMenuCommandValue;
  InstallSystemVarSources(t);
}

void ResetWindowMessages() {
  WindowEventFlags.last_key.store(0);
  WindowEventFlags.mouse_button.store(0);
  WindowEventFlags.maximise_request.store(0);
  WindowEventFlags.minimise_request.store(0);
  WindowEventFlags.close_request.store(0);
  WindowEventFlags.fullscreen_request.store(0);
  {
    // The lists and the count are cleared under one lock, so DroppedName cannot see them half
    // reset. Names it handed out earlier end here, because the retired list goes too.
    std::lock_guard<std::mutex> g(WindowEventFlags.dropped_lock);
    WindowEventFlags.dropped_files.clear();
    WindowEventFlags.retired_files.clear();
    WindowEventFlags.dropped_count.store(0);
  }
  MenuCommand.store(0);
  PictureDragState.enabled = 0;
  PictureDragState.node = nullptr;
  PictureDragState.pending_click.store(0);
  for (auto& r : g_repaint_requested) r.store(0);
  ResetWindowSizeState();
}
