#include "shell/window_records.h"

#include <cstring>
#include <new>

#include "platform/event_pump.h"

WindowRecordTableRecord WindowRecordTable = {};
std::atomic<uint8_t> ModalPromptActive{0};

void WindowRecordInit(WindowRecord* r, int32_t index) {
  r->index = index;
  r->x = r->y = 0;
  r->logical_width = r->logical_height = 0;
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
  r->window_handle = nullptr;
  r->active.store(0);
  r->cursor_x.store(0);
  r->cursor_y.store(0);
  r->outside_picture.store(0);
  r->outside_window.store(0);
  r->show_on_move = r->show_on_buttons = r->show_on_wheel = 0;
  r->autohide_armed = 0;
  r->autohide_time = 0;
}

int InitWindowRecord(WindowRecord* r, const char* title) {
  r->client_rect[0] = 0;
  r->client_rect[1] = 0;
  r->client_rect[2] = r->logical_width;
  r->client_rect[3] = r->logical_height;
  if (!title || title[0] == '\0') title = " ";
  std::strncpy(r->title, title, kWindowTitleSize - 1);
  r->title[kWindowTitleSize - 1] = '\0';
  if (r->index != 0) r->shown = 1;
  r->opacity = 256;
  r->close_mode.store(kCloseConfirm);
  r->minimise_allowed = 1;
  r->maximise_allowed = r->index == 0 ? 1 : 0;
  r->show_on_move = r->show_on_buttons = r->show_on_wheel = 1;
  return 0;
}

int CreateWindowRecords() {
  for (int i = 0; i < kWindowCount; ++i) {
    WindowRecordTable.slot_state[i].store(-1);
    if (!WindowRecordTable.records[i]) {
      WindowRecordTable.records[i] = new (std::nothrow) WindowRecord;
      if (!WindowRecordTable.records[i]) return -1;
    }
    WindowRecordInit(WindowRecordTable.records[i], i);
  }
  return 0;
}

int CreateGameWindow(WindowRecord* record, const char* class_name, const char* title) {
  record->class_registered = 1;
  record->window_handle = nullptr;
  record->active.store(MainWindowActive() ? 1 : 0);
  return 1;
}

void ResetWindowRecords() {
  for (int i = 0; i < kWindowCount; ++i) {
    delete WindowRecordTable.records[i];
    WindowRecordTable.records[i] = nullptr;
    WindowRecordTable.slot_state[i].store(-1);
  }
  ModalPromptActive.store(0);
}
