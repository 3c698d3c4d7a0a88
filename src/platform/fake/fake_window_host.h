// A window system in memory for tests: game windows with their geometry, style, state, shown and active
// flags, shapes and the pictures presented into them, a cursor, a keyboard state, and an event queue
// that the engine's next PumpEvents hands to its sink. The fake draws no frame: the outer rectangle is
// the client area. Events the windows would cause (moves, sizes, activation) are queued as the window
// system would send them; a test may queue others, or deliver one at once with DeliverHostEvent.
#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/window_host.h"

struct FakeWindow {
  bool exists = false;
  std::string title;  // Shift-JIS
  uint32_t style = 0;
  uint32_t system_menu_item_id = 0;
  std::string system_menu_item_label;
  bool shown = false;
  bool active = false;
  HostWindowGeometry geometry{};
  int32_t min_width = 0, min_height = 0, max_width = 0, max_height = 0;
  HostWindowState state = HostWindowState::kNormal;
  bool shaped = false;
  std::vector<ShapeRun> shape;
  int32_t flashes = 0;         // flashes asked for, all requests together
  int32_t flash_interval = 0;  // the last request's interval (0: the desktop's blink rate)
  int32_t drags = 0;
  std::vector<uint32_t> picture;           // client-sized, B,G,R,0xFF, rows top-down
  PresentViewRecord view;                  // pixels shown over the picture without a copy
  PresentSpan view_repaint{};              // what the last PresentView asked to repaint
  std::vector<PresentSpan> view_repaints;  // the last 256 repaints PresentView asked for
  // PresentViewComposed: how often the window composed while repainting, and the viewed pixels as the
  // rows sent then found them (the view's size; rows never sent keep what the test put there).
  int32_t composed_repaints = 0;
  std::vector<uint32_t> sent_rows;
  bool has_menu_bar = false;
  HostMenuSet menu_bar;  // the set the bar shows, its root menu first
  int32_t menu_bar_root = 0;
  bool topmost = false;
  HostStacking last_stacking = HostStacking::kTop;
  int32_t stackings = 0;
};

// A popup menu that was shown, and the cursor and tray as the engine last set them.
struct FakePopup {
  int32_t window;
  HostMenuSet set;
  int32_t root;
  int32_t x, y;
};
struct FakeCursorImage {
  std::vector<uint8_t> bgra;
  int32_t width = 0, height = 0, hot_x = 0, hot_y = 0;
};
struct FakeTray {
  bool shown = false;
  std::vector<uint8_t> icon;  // 16 x 16 B,G,R,A; empty: the program's icon
  std::string tip;            // Shift-JIS
  int32_t adds = 0;           // times the icon was put into the tray afresh
  int32_t changes = 0;        // times the icon shown was changed
};

// An event the window system has sent and the engine has not pumped yet.
struct FakeQueuedEvent {
  HostEvent event;
  std::vector<std::string> files;  // kDropFiles: the paths (Shift-JIS)
  bool user_command;               // a system command that is carried out unless the engine swallows it
};

struct FakeWindowHost {
  std::mutex lock;  // any thread may present or ask
  FakeWindow windows[kHostWindowCount];
  bool cursor_visible = true;
  bool cursor_known = true;
  int32_t cursor_x = 0, cursor_y = 0;
  uint8_t keys[256] = {};
  bool quit = false;  // PumpEvents answers false once set
  std::deque<FakeQueuedEvent> queue;
  std::vector<FakePopup> popups;
  uint32_t popup_answer = 0;  // what the next popups answer (0: dismissed)
  HostCursorShape cursor_shape = HostCursorShape::kArrow;
  bool cursor_image_fails = false;  // the window system refuses cursor images
  bool has_cursor_image = false;
  FakeCursorImage cursor_image;
  FakeTray tray;

  // A copy of window `index` as it stands now.
  FakeWindow Window(int32_t index);
};

extern FakeWindowHost TheFakeWindowHost;

// Installs the fake windows, pictures and event pump, all empty; RemoveFakeWindowHost restores the
// defaults (no window system).
void InstallFakeWindowHost();
void RemoveFakeWindowHost();

// Queues `event` (with `files` for kDropFiles) as the window system would send it.
void FakePostHostEvent(const HostEvent& event, const std::vector<std::string>& files = {});
// The user gives system command `command` to window `index` (frame buttons, system menu, close box):
// at the next pump it goes to the engine and, unless swallowed, is carried out (a close: kClose follows).
void FakeUserSystemCommand(int32_t index, uint32_t command);
