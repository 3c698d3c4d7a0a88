// What the game windows' messages do to the engine: the flags and values the scripts read, the
// windows' activity, the close behaviour of each close mode, repaints, dropped files and the sizes of
// the main window. One handler serves all four windows; the window system calls it on the GUI thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window_host.h"

struct WindowRecord;
struct CgRecord;
struct ObjectTreeNode;

// What the scripts read through system variables (and clear by writing them).
struct WindowEventFlagsRecord {
  std::atomic<uint32_t> last_key{0};           // virtual key of the latest key press
  std::atomic<uint32_t> mouse_button{0};       // 1 left, 2 right, 4 middle: the latest press
  std::atomic<uint8_t> maximise_request{0};    // window number + 1
  std::atomic<uint8_t> minimise_request{0};    // window number + 1
  std::atomic<uint8_t> close_request{0};       // 1: a close in close mode 0
  std::atomic<uint8_t> fullscreen_request{0};  // window number + 1
  // Dropped files: full paths, kept whole. The count is what scripts see (they may write it).
  std::mutex dropped_lock;
  std::vector<std::string> dropped_files;
  std::vector<std::string> retired_files;  // the list before, kept while a reader may hold a name
  std::atomic<uint32_t> dropped_count{0};
};
extern WindowEventFlagsRecord WindowEventFlags;

// The latest menu command, or the main window's system-menu item (the high half is always 0).
extern std::atomic<int64_t> MenuCommand;

// The click-to-drag area set by the window command: a left click on a non-black pixel of the drag
// CG asks for the window to be moved as if by its caption, in the next input update. The GUI thread
// only records the click; the pixel test runs in the input update, on the thread that owns the CGs.
struct PictureDragStateRecord {
  uint8_t enabled;
  ObjectTreeNode* node;  // null once its CG has been deleted
  // The latest left click: window index + 1 in bits 56 and up, y in bits 28 to 55, x below; 0 none.
  std::atomic<uint64_t> pending_click;
};
extern PictureDragStateRecord PictureDragState;

// The game's title: the close confirmation's caption.
const char* GameTitle();

// The most dropped files that one drop keeps.
constexpr uint32_t kDroppedFileLimit = 65536;

// The sink that CreateGameWindow installs.
extern const HostEventSink GameWindowEventSink;
// The message switch. For system commands: 1 swallows the command, 0 lets the window system carry it
// out; other events give 0.
int GameWindowMessage(const HostEvent* event);

// The system command of window `record`: 0 swallows it, 1 lets the window system carry it out.
int HandleSystemMenuCommand(WindowRecord* record, uint32_t command);
// The window is closed: its slot is free and it is destroyed (OnDestroyWindow).
void OnCloseWindow(WindowRecord* record);
// The window goes: the main window takes the tray icon with it; unless its close mode is 3 the menu
// bar's menus go too and the quit message is posted.
void OnDestroyWindow(WindowRecord* record);
// The tray icon was clicked (`code`: kTrayClick*): the main window comes forward and is drawn again;
// a double click or a right click also asks for the tray's popup.
void OnTrayClick(WindowRecord* record, uint32_t code);
// The window became active (1) or lost that (0); a repaint follows.
void OnActivate(WindowRecord* record, uint8_t active);
// Shows the window's last composed picture again at once and marks its root CG for redraw. In
// frame-thread mode a request from the GUI thread is handed to the next frame step.
void RepaintWindow(WindowRecord* record);
// Carries out the repaints that other threads asked for (the frame step, before presenting).
void ServeRepaintRequests();
// Replaces the dropped-file list (at most kDroppedFileLimit names).
void OnDropFiles(const char* const* files, uint32_t count);
// Records a left click at the record's cursor position for the picture-drag test (GUI thread).
void NotePictureDragClick(WindowRecord* record);
// The picture-drag test of the recorded click, which it clears: the index of the window to move, or
// -1. On the thread that runs the frame step.
int32_t TakePictureDrag();
// Destroy hook of the CG tree: forgets the drag CG when it is deleted.
void ForgetPictureDragCg(ObjectTreeNode* node, CgRecord* record);

// Connects the flags above to the system variables that read and write them.
void InstallWindowEventSources();
// Clears every flag, the dropped files and the drag state (tests).
void ResetWindowMessages();
