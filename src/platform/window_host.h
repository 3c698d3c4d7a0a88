// The game windows on the desktop: up to four top-level windows, numbered as the engine numbers its
// window records (0 the main window). The window system runs on the GUI thread; every function here
// may be called from any thread and runs its window work there (gui_call_queue.h). What happens in
// the windows (keys, mouse, activation, close requests, sizes, exposure, dropped files) comes back as
// events through the sink that the engine installs, always on the GUI thread.
//
// The free functions below go to the installed backend (the Qt windows, installed by GuiStart; a fake
// in tests). Without one there is no window system: no window can be created, the cursor is unknown
// and only its asked visibility is kept, and no key reads as down.
//
// Texts are Shift-JIS. Coordinates are in pixels: screen coordinates for window positions and the
// cursor, client coordinates (origin at the client area's top left) for mouse events.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kHostWindowCount = 4;

// Style bits of a game window.
enum : uint32_t {
  kHostStyleFrame = 1u << 0,          // caption with system menu, minimise and maximise boxes
  kHostStyleResizable = 1u << 1,      // a sizing border (with the frame only)
  kHostStyleNoTaskbar = 1u << 2,      // no taskbar button (the frameless main window)
  kHostStyleTopmost = 1u << 3,        // stays above other windows
  kHostStyleNoMaximizeBox = 1u << 4,  // the frame shows no maximise box
};

// System commands, as the system menu and the window frame give them.
enum : uint32_t {
  kSysCommandMinimize = 0xF020,
  kSysCommandMaximize = 0xF030,
  kSysCommandClose = 0xF060,
  kSysCommandRestore = 0xF120,
};

struct HostWindowSpec {
  const char* title;     // Shift-JIS; null or empty shows as " "
  int32_t client_width;  // client area; at least 1 each
  int32_t client_height;
  int32_t x, y;    // outer top left in screen coordinates
  uint32_t style;  // kHostStyle* bits
  // An item put first in the window's system menu, with a separator after it; choosing it gives the
  // system command with this id. 0: none.
  uint32_t system_menu_item_id;
  const char* system_menu_item_label;  // Shift-JIS; '&' marks the access key
};

// Creates window `index` (0 to 3), hidden. 1 when it exists, 0 when the index is out of range or
// taken, or there is no window system.
int HostWindowCreate(int32_t index, const HostWindowSpec* spec);
// Destroys the window at once; its events stop. Nothing when there is none.
void HostWindowDestroy(int32_t index);
bool HostWindowExists(int32_t index);
// The toolkit's widget (QWidget*) and the native window id (X11), for embedding; null / 0 when none.
void* HostWindowHandle(int32_t index);
uint64_t HostWindowNativeId(int32_t index);

void HostWindowSetTitle(int32_t index, const char* title);
// Changes the style bits; a shown window stays shown and keeps its place.
void HostWindowSetStyle(int32_t index, uint32_t style);
void HostWindowShow(int32_t index, bool shown);
bool HostWindowShown(int32_t index);
// Brings the window to the front and gives it the keyboard.
void HostWindowActivate(int32_t index);
// Whether the window has the keyboard (as its last activation event said); answered at once.
bool HostWindowActive(int32_t index);

struct HostWindowGeometry {
  int32_t x, y, width, height;  // outer rectangle, frame included
  int32_t client_x, client_y;   // client origin on the screen
  int32_t client_width, client_height;
};
// false when there is no such window. Before the window was first shown the frame may read 0.
bool HostWindowGetGeometry(int32_t index, HostWindowGeometry* out);
// Moves the outer top left to (x, y).
void HostWindowMove(int32_t index, int32_t x, int32_t y);
// Sets the client size (at least 1 by 1).
void HostWindowResize(int32_t index, int32_t client_width, int32_t client_height);
// Limits on the client size that the user can drag to; 0 for a limit means none.
void HostWindowSetSizeLimits(int32_t index, int32_t min_width, int32_t min_height, int32_t max_width,
                             int32_t max_height);

enum class HostWindowState : uint8_t { kNormal, kMinimized, kMaximized, kFullScreen };
HostWindowState HostWindowGetState(int32_t index);
void HostWindowSetState(int32_t index, HostWindowState state);
// Lets the user move the window as if its caption had been grabbed (for a drag begun by a click in
// the picture). false when the window system refuses.
bool HostWindowStartDrag(int32_t index);
// Flashes the window's taskbar entry for attention `count` times, one flash every `interval_ms`
// (0: the desktop's cursor blink rate). A count below 1 flashes nothing.
void HostWindowFlash(int32_t index, int32_t count, int32_t interval_ms);

// Window shapes. A shape is a list of runs, each one row's span [left, right) on row y of the client
// area; what no run covers is cut away. A picture gives one run per stretch of pixels that are not
// opaque black (blue, green and red all 0), row by row from the top.
struct ShapeRun {
  int32_t left, right, y;
};
// A shape needing this many runs or more is refused.
constexpr int32_t kShapeRunLimit = 2000;
// Runs of a B,G,R,A picture of width x height (rows top-down, packed). 0, or -1 when the picture needs
// kShapeRunLimit runs or more (`runs` then holds no usable shape).
int BuildShapeRuns(const uint8_t* bgra, int32_t width, int32_t height, std::vector<ShapeRun>* runs);
// Shapes the window after `runs`. 0, or -1 (too many runs, bad run, no window): the shape stays.
int HostWindowSetShape(int32_t index, const ShapeRun* runs, int32_t count);
// Back to the whole rectangle.
void HostWindowClearShape(int32_t index);

// The cursor. Hiding makes it invisible over every game window.
void HostSetCursorVisible(bool visible);
bool HostCursorVisible();
// Screen position; false when it is unknown.
bool HostCursorPos(int32_t* x, int32_t* y);
void HostSetCursorPos(int32_t x, int32_t y);
// Screen point to window `index`'s client coordinates; false when there is no such window.
bool HostScreenToClient(int32_t index, int32_t* x, int32_t* y);

// The keyboard state as the windows saw it, indexed by Windows virtual-key number: 0x80 for each key
// (and mouse button 1, 2, 4) down. Left and right Shift, Ctrl and Alt also set their common key
// (16, 17, 18). Any thread.
void HostKeyboardState(uint8_t out[256]);
// Forgets every key and button held (all read up until pressed again).
void HostClearKeyboardState();

enum class HostEventKind : uint8_t {
  kKeyDown,        // code: virtual key; sys: a system key (Alt held, or F10); repeat: auto-repeat
  kKeyUp,          // code: virtual key; sys as above
  kMouseMove,      // x, y: client coordinates
  kMouseDown,      // code: 1 left, 2 right, 4 middle; x, y
  kMouseUp,        // code and x, y as above
  kWheel,          // delta: 120 per notch, positive away from the user; x, y
  kActivate,       // active: 1 the window became the active one, 0 it lost that
  kSystemCommand,  // code: kSysCommand* or the system-menu item id. A result of 1 swallows it.
  kClose,          // the window is to be closed (a close command that was not swallowed)
  kMove,           // x, y: outer top left
  kResize,         // width, height: client size
  kPaint,          // x, y, width, height: the part of the client area the window system exposed
  kDropFiles,      // files: file_count full paths (Shift-JIS); x, y where they were dropped
  kMenuCommand,    // code: the id of the menu-bar item chosen
  kTrayClick,      // window 0; code: kTrayClick*
};

enum : uint32_t {
  kTrayClickLeftDouble = 1,  // these two ask for the tray's popup
  kTrayClickRightUp = 2,
  kTrayClickLeftDown = 3,  // brings the window forward
};

struct HostEvent {
  HostEventKind kind;
  int32_t window;
  uint32_t code;
  int32_t x, y, width, height;
  int32_t delta;
  uint8_t sys, repeat, active;
  // A state change that the window manager already made (minimise, maximise or restore from the
  // frame's buttons): swallowing it puts the previous state back.
  uint8_t after_the_fact;
  const char* const* files;
  uint32_t file_count;
};

// The engine's handler. The result matters for kSystemCommand only: 1 swallows the command, 0 lets the
// window system carry it out (for kSysCommandClose: a kClose event follows).
struct HostEventSink {
  int (*on_event)(void* ctx, const HostEvent* event);
  void* ctx;
};
// Installs the sink (null: events are dropped, system commands carried out). Any thread.
void SetHostEventSink(const HostEventSink* sink);

// For backends: hands `event` to the installed sink on the calling (GUI) thread. The sink's result,
// 0 without one.
int DeliverHostEvent(const HostEvent& event);
// How many deliveries are running now on the GUI thread; windows are only deleted outside them.
int HostEventDeliveryDepth();

// Menus, kept as values: a set is a list of menus, each a list of items, and an item may open
// another menu of the same set. The window system builds its own menus from a copy, so the set may
// change or go away as soon as a call returns.
struct HostMenuItem {
  std::string text;  // Shift-JIS; not shown for a separator
  uint32_t id = 0;   // what choosing it reports
  bool enabled = true;
  bool checked = false;
  bool separator = false;
  int32_t submenu = -1;  // index of the menu it opens in the set, -1 none
};
struct HostMenuSet {
  std::vector<std::vector<HostMenuItem>> menus;
};
// Gives window `index` a menu bar showing menu `root` of `set`; null (or a root outside the set)
// removes it. The bar lies above the client area: the client keeps its size. Choosing an item sends
// kMenuCommand; Alt does not open the bar.
void HostWindowSetMenuBar(int32_t index, const HostMenuSet* set, int32_t root);
// Whether every submenu link of `set` points further down its list and `root` is one of its menus:
// only such a set reaches a backend, so that following the links always ends.
bool HostMenuSetWellFormed(const HostMenuSet* set, int32_t root);
// Shows menu `root` of `set` as a popup at screen point (x, y) over window `index` and waits for the
// choice: the chosen item's id, or 0 when the menu was dismissed (or cannot be shown).
uint32_t HostPopupMenu(int32_t index, const HostMenuSet* set, int32_t root, int32_t x, int32_t y);

enum class HostStacking : uint8_t {
  kTop,         // above the other normal windows
  kTopmost,     // above every window that is not topmost itself
  kNotTopmost,  // back among the normal windows
  kBottom,      // below every other window
  kBehindMain,  // just below the main window (window 0)
};
void HostWindowStack(int32_t index, HostStacking order);
// The current style bits (0 without the window).
uint32_t HostWindowStyle(int32_t index);
// Queues system command `command` (kSysCommand*) to window `index` as if the user had given it: it
// reaches the engine's sink at the next pump and, unless swallowed, is carried out.
void HostWindowPostSystemCommand(int32_t index, uint32_t command);

// Cursor shapes over the game windows.
enum class HostCursorShape : uint8_t {
  kArrow,
  kIBeam,
  kWait,
  kCross,
  kUpArrow,
  kSizeNwse,
  kSizeNesw,
  kSizeWe,
  kSizeNs,
  kSizeAll,
  kNo,
  kHand,
  kAppStarting,
  kHelp,
};
void HostSetCursorShape(HostCursorShape shape);
// A cursor made from B,G,R,A pixels (rows top-down, packed; alpha 0 is transparent) with its hot spot
// inside the picture. false when none can be made: the cursor is as it was.
bool HostSetCursorImage(const uint8_t* bgra, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y);

// The tray icon: one per program. `bgra` is a 16 x 16 picture, or null for the program's own icon;
// `tip` Shift-JIS. Shows the icon or changes the one shown. On a desktop without a tray nothing
// shows; that is no error. Clicks arrive as kTrayClick on window 0.
void HostTraySet(const uint8_t* bgra, const char* tip);
void HostTrayRemove();
constexpr int32_t kTrayIconSide = 16;

// A window system: one function for each free function above (shape runs arrive checked, indexes
// arrive in range), each given `ctx`.
struct WindowHostBackend {
  int (*create)(void* ctx, int32_t index, const HostWindowSpec* spec);
  void (*destroy)(void* ctx, int32_t index);
  bool (*exists)(void* ctx, int32_t index);
  void* (*handle)(void* ctx, int32_t index);
  uint64_t (*native_id)(void* ctx, int32_t index);
  void (*set_title)(void* ctx, int32_t index, const char* title);
  void (*set_style)(void* ctx, int32_t index, uint32_t style);
  void (*show)(void* ctx, int32_t index, bool shown);
  bool (*shown)(void* ctx, int32_t index);
  void (*activate)(void* ctx, int32_t index);
  bool (*active)(void* ctx, int32_t index);
  bool (*get_geometry)(void* ctx, int32_t index, HostWindowGeometry* out);
  void (*move)(void* ctx, int32_t index, int32_t x, int32_t y);
  void (*resize)(void* ctx, int32_t index, int32_t client_width, int32_t client_height);
  void (*set_size_limits)(void* ctx, int32_t index, int32_t min_width, int32_t min_height, int32_t max_width,
                          int32_t max_height);
  HostWindowState (*get_state)(void* ctx, int32_t index);
  void (*set_state)(void* ctx, int32_t index, HostWindowState state);
  bool (*start_drag)(void* ctx, int32_t index);
  void (*flash)(void* ctx, int32_t index, int32_t count, int32_t interval_ms);
  int (*set_shape)(void* ctx, int32_t index, const ShapeRun* runs, int32_t count);
  void (*clear_shape)(void* ctx, int32_t index);
  void (*set_cursor_visible)(void* ctx, bool visible);
  bool (*cursor_visible)(void* ctx);
  bool (*cursor_pos)(void* ctx, int32_t* x, int32_t* y);
  void (*set_cursor_pos)(void* ctx, int32_t x, int32_t y);
  bool (*screen_to_client)(void* ctx, int32_t index, int32_t* x, int32_t* y);
  void (*keyboard_state)(void* ctx, uint8_t out[256]);
  void (*clear_keyboard_state)(void* ctx);
  void (*set_menu_bar)(void* ctx, int32_t index, const HostMenuSet* set, int32_t root);
  uint32_t (*popup_menu)(void* ctx, int32_t index, const HostMenuSet* set, int32_t root, int32_t x, int32_t y);
  void (*stack)(void* ctx, int32_t index, HostStacking order);
  uint32_t (*style)(void* ctx, int32_t index);
  void (*post_system_command)(void* ctx, int32_t index, uint32_t command);
  void (*set_cursor_shape)(void* ctx, HostCursorShape shape);
  bool (*set_cursor_image)(void* ctx, const uint8_t* bgra, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y);
  void (*tray_set)(void* ctx, const uint8_t* bgra, const char* tip);
  void (*tray_remove)(void* ctx);
  void* ctx;
};

// Installs `backend` (null restores the default: no window system).
void SetWindowHostBackend(const WindowHostBackend* backend);
// Whether a window system is installed.
bool HostWindowSystemPresent();

// Child windows inside a game window's client area, for pictures that another library draws (a
// movie's video): plain windows that paint nothing themselves and let mouse input through to the game
// window. Ids are above 0; placement is in the parent's client coordinates. Any thread; the backend
// does its work on the GUI thread.
struct HostChildRect {
  int32_t x, y, width, height;
};
// Creates a shown child of game window `parent`: its id, or 0 when there is no such window.
int32_t HostChildCreate(int32_t parent, const HostChildRect& rect);
// Moves and sizes the child (a size below 1 counts as 1). Nothing for an unknown id.
void HostChildPlace(int32_t id, const HostChildRect& rect);
void HostChildDestroy(int32_t id);
bool HostChildExists(int32_t id);
// The native window id (X11) a library can draw into; 0 when the window system has none (headless,
// Wayland) or there is no such child.
uint64_t HostChildNativeId(int32_t id);

struct ChildWindowBackend {
  int32_t (*create)(void* ctx, int32_t parent, const HostChildRect& rect);
  void (*place)(void* ctx, int32_t id, const HostChildRect& rect);
  void (*destroy)(void* ctx, int32_t id);
  bool (*exists)(void* ctx, int32_t id);
  uint64_t (*native_id)(void* ctx, int32_t id);
  void* ctx;
};
// Installs `backend` (null restores the default: no child windows).
void SetChildWindowBackend(const ChildWindowBackend* backend);
