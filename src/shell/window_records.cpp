/*
 * Owns the table of game-window records and turns a record into a native window.
 * CreateWindowRecords allocates the records and gives them their defaults; the logical size must
 * then be stored before InitWindowRecord copies it into the client rectangle and CreateGameWindow
 * sizes and centres the native window by it. The other shell code reaches the main window through
 * slot 0 of the table.
 */
#include "shell/window_records.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "graphics/cg_record.h"
#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"
#include "script/vm/compiled_files.h"
#include "shell/appended_data.h"
#include "shell/frame_step.h"
#include "shell/system_var_feeds.h"
#include "shell/window_messages.h"
#include "shell/window_size.h"

// Sizes hand over between threads without a lock.
static_assert(std::atomic<LogicalSize>::is_always_lock_free);

WindowRecordTableRecord WindowRecordTable = {};
std::atomic<uint8_t> ModalPromptActive{0};

void WindowRecordInit(WindowRecord* r, int32_t index) {
  r->index = index;
  r->x = r->y = 0;
  r->logical_size.store({0, 0});
  r->opacity = 0;
  r->shown = 0;
  r->class_registered = 0;
  r->close_mode.store(kCloseConfirm);
  r->maximise_allowed = 0;
  r->minimise_allowed = 0;
  r->title[0] = '\0';
  r->root_cg = nullptr;
  r->menu_path[0] = '\0';
  r->drawn = 0;
  std::memset(r->client_rect, 0, sizeof r->client_rect);
  r->window_handle.store(nullptr);
  r->active.store(0);
  r->minimised.store(0);
  r->cursor_x.store(0);
  r->cursor_y.store(0);
  r->outside_picture.store(0);
  r->outside_window.store(0);
  r->show_on_move = r->show_on_buttons = r->show_on_wheel = 0;
  r->autohide_armed.store(0);
  r->autohide_time = 0;
}

int InitWindowRecord(WindowRecord* r, const char* title) {
  // The client rectangle is a snapshot: a logical size stored after this call does not reach it.
  const LogicalSize size = r->logical_size.load();
  r->client_rect[0] = 0;
  r->client_rect[1] = 0;
  r->client_rect[2] = size.width;
  r->client_rect[3] = size.height;
  if (!title || title[0] == '\0') title = " ";
  // Copies at most 262 bytes and adds no terminator to a title that long, hence the explicit zero
  // in the last byte.
  std::strncpy(r->title, title, kWindowTitleSize - 1);
  r->title[kWindowTitleSize - 1] = '\0';
  // The main window's shown flag keeps its value here; only sub-windows become shown at once.
  if (r->index != 0) r->shown = 1;
  r->opacity = 256;
  r->close_mode.store(kCloseConfirm);
  r->minimise_allowed = 1;
  r->maximise_allowed = r->index == 0 ? 1 : 0;
  r->show_on_move = r->show_on_buttons = r->show_on_wheel = 1;
  return 0;
}

int CreateWindowRecords() {
  InstallWindowEventSources();
  InstallShellSystemVarSources();
  for (int i = 0; i < kWindowCount; ++i) {
    WindowRecordTable.slot_state[i].store(-1);
    // A repeated call reuses the records and puts their fields back to the defaults. When an
    // allocation fails, the records made so far stay in the table, where ResetWindowRecords can
    // free them.
    if (!WindowRecordTable.records[i]) {
      WindowRecordTable.records[i] = new (std::nothrow) WindowRecord;
      if (!WindowRecordTable.records[i]) return -1;
    }
    WindowRecordInit(WindowRecordTable.records[i], i);
  }
  return 0;
}

namespace {

// "Back to the initial window size".
const std::string& ResetSizeLabel() {
  // Converted once and kept for the whole run, so the pointer CreateGameWindow takes from it stays
  // valid.
  static const std::string label = Utf8ToCp932("ウィンドウサイズを元に戻す(&R)");
  return label;
}

// Centred on the primary monitor's work area; (0, 0) when the work area is unknown.
void CentredPosition(const WindowRecord* r, int32_t* x, int32_t* y) {
  DisplayRect area;
  if (!DisplayWorkArea(&area)) {
    *x = *y = 0;
    return;
  }
  // On a 1920 x 1040 work area at (0, 0), an 800 x 600 window lands at 960 - 400 = 560 and 520 -
  // 300 = 220. A window larger than the area gets a position before the area's origin.
  const LogicalSize size = r->logical_size.load();
  *x = static_cast<int32_t>(int64_t{area.x} + int64_t{area.width} / 2 - size.width / 2);
  *y = static_cast<int32_t>(int64_t{area.y} + int64_t{area.height} / 2 - size.height / 2);
}

}  // namespace

uint32_t GameWindowStyle(const WindowRecord* r) {
  // A screen saver's framed windows stay above every other window.
  const uint32_t saver = AppendedDataState.ScreenSaverBuild ? kHostStyleTopmost : 0u;
  // Sub-windows are framed whatever the configuration says, and are not resizable.
  if (r->index != 0) return kHostStyleFrame | saver;
  if (!EngineConfig.framed) return kHostStyleNoTaskbar;
  return kHostStyleFrame | (ResizableWindow ? kHostStyleResizable : 0u) | saver;
}

int CreateGameWindow(WindowRecord* record, const char* class_name, const char* title) {
  record->class_registered = 1;
  record->minimised.store(0);
  if (!HostWindowSystemPresent()) {
    record->window_handle.store(nullptr);
    record->active.store(MainWindowActive() ? 1 : 0);
    return 1;
  }
  int32_t x = 0, y = 0;
  if (record->index == 0 || !EngineConfig.framed) CentredPosition(record, &x, &y);
  HostWindowSpec spec = {};
  spec.title = title;
  // No picture is larger than a CG can be.
  const LogicalSize size = record->logical_size.load();
  // The lower bound matters too: a record still at 0 x 0 asks for a 1 x 1 client area.
  spec.client_width = std::clamp(size.width, 1, kCgMaxSide);
  spec.client_height = std::clamp(size.height, 1, kCgMaxSide);
  spec.x = x;
  spec.y = y;
  spec.style = GameWindowStyle(record);
  if (record->index == 0) {
    spec.system_menu_item_id = kResetSizeMenuCommand;
    spec.system_menu_item_label = ResetSizeLabel().c_str();
  }
  // Installed before the window is made, so that events raised during creation already have a
  // receiver.
  SetHostEventSink(&GameWindowEventSink);
  if (!HostWindowCreate(record->index, &spec)) return 0;
  record->window_handle.store(HostWindowHandle(record->index));
  record->active.store(0);
  // The size limits are set on the host window, so this has to follow its creation. They are
  // worked out from the logical size of the record in table slot 0.
  if (record->index == 0 && (spec.style & kHostStyleResizable)) OnGetMinMaxInfo();
  return record->window_handle.load() ? 1 : 0;
}

// Pointers are cleared after the delete, so MainWindowRecord gives null afterwards and
// CreateWindowRecords can allocate afresh.
void ResetWindowRecords() {
  for (int i = 0; i < kWindowCount; ++i) {
    delete WindowRecordTable.records[i];
    WindowRecordTable.records[i] = nullptr;
    WindowRecordTable.slot_state[i].store(-1);
  }
  ModalPromptActive.store(0);
  ResetWindowMessages();
}
