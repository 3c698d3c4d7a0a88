// The four game-window records. Window 0 is the main window and exists for the whole run; windows
// 1 to 3 are opened by scripts. Fields that one thread writes while another reads them are atomic:
// activity and the cursor (written by the GUI thread) and the logical size (written by the frame
// step, read by the GUI thread's size handlers).
#pragma once
#include <atomic>
#include <cstdint>

#include "script/object_tree.h"

constexpr int kWindowCount = 4;
constexpr int kWindowTitleSize = 263;

enum CloseMode : uint8_t {
  kCloseReport = 0,   // only record the request for the scripts
  kCloseConfirm = 1,  // ask, then quit on Yes
  kCloseQuit = 2,     // quit
  kCloseWindow = 3,   // close this window only
};

// A window's picture size. Stored as one atomic value, so that a reader never sees the width of one
// change with the height of another.
struct LogicalSize {
  int32_t width, height;
};

struct WindowRecord {
  int32_t index;
  int32_t x, y;
  std::atomic<LogicalSize> logical_size;
  int32_t opacity;
  int8_t shown;
  uint8_t class_registered;
  std::atomic<uint8_t> close_mode;
  uint8_t maximise_allowed;
  uint8_t minimise_allowed;
  char title[kWindowTitleSize];
  ObjectTreeNode* root_cg;
  char menu_path[kTreePathSize];
  uint8_t drawn;
  int32_t client_rect[4];
  std::atomic<void*> window_handle;  // the host window; null while none exists
  std::atomic<uint8_t> active;
  std::atomic<uint8_t> minimised;  // 1 from a minimise until the window is restored or activated
  std::atomic<int32_t> cursor_x, cursor_y;
  std::atomic<uint8_t> outside_picture, outside_window;
  uint8_t show_on_move, show_on_buttons, show_on_wheel;
  std::atomic<uint8_t> autohide_armed;  // disarmed by the GUI thread when it shows the cursor
  uint32_t autohide_time;
};

struct WindowRecordTableRecord {
  WindowRecord* records[kWindowCount];
  std::atomic<int32_t> slot_state[kWindowCount];  // -1 no system window, 1 open
};
extern WindowRecordTableRecord WindowRecordTable;

inline WindowRecord* MainWindowRecord() { return WindowRecordTable.records[0]; }

// Set while the quit confirmation box is open: the frame step then does nothing.
extern std::atomic<uint8_t> ModalPromptActive;

// Constructs a record for window `index` with the construction defaults.
void WindowRecordInit(WindowRecord* record, int32_t index);
// Prepares a record before its window is made: client rectangle, title (empty becomes " "), shown
// for sub-windows, opacity 256, close mode 1, the allowed commands and the cursor switches. 0.
int InitWindowRecord(WindowRecord* record, const char* title);
// Allocates and constructs the four records and marks every slot free. 0, or -1.
int CreateWindowRecords();
// Makes the system window of a record, hidden: its style from the configuration's frame flag and
// the resizable setting, centred on the work area (a framed sub-window at 0, 0), the main window
// with the system-menu item that asks for the initial size. Without a window system the record
// stands for a window that is always active and has no host handle. 1 when the window exists, 0 on
// failure.
int CreateGameWindow(WindowRecord* record, const char* class_name, const char* title);
// The style a game window is made with (kHostStyle* bits): framed or frameless by the configuration,
// the main window resizable when so configured, a screen saver's windows topmost.
uint32_t GameWindowStyle(const WindowRecord* record);
// The system-menu item of the main window and the menu command it gives.
constexpr uint32_t kResetSizeMenuCommand = 30001;

// Frees the records (tests).
void ResetWindowRecords();
