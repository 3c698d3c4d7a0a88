// The Qt side of the game windows: the widget that stands for one game window, the table of the four
// windows with the picture each one shows, and the delivery of events to the engine's sink.
#pragma once
#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/present.h"
#include "platform/qt/qt_vk_keys.h"
#include "platform/window_host.h"

class GameWindow;
class QMenuBar;
class QMenu;

// One game window. `widget` belongs to the GUI thread; the picture is shared with presenting threads
// under `lock`.
struct QtWindowSlot {
  GameWindow* widget = nullptr;
  std::mutex lock;
  bool exists = false;              // under lock
  QImage surface;                   // under lock: what the client area shows, client-sized, Format_RGB32
  PresentViewRecord view;           // under lock: pixels shown over the surface without a copy
  QRegion pending_update;           // under lock: changed since the last repaint request
  bool update_posted = false;       // under lock: a repaint request is on its way to the GUI thread
  std::atomic<bool> active{false};  // the window has the keyboard; read by any thread
};
extern QtWindowSlot QtWindowSlots[kHostWindowCount];

// Keyboard state (qt_keyboard_state.cpp): a key with its left/right form goes down or up.
void SetHostKeyDown(uint8_t vk, uint8_t side, bool down);
void QtKeyboardState(void* ctx, uint8_t out[256]);
void QtClearKeyboardState(void* ctx);

// The cursor (qt_cursor.cpp). Whether it is hidden over the game windows.
bool CursorHiddenOverWindows();
void QtSetCursorVisible(void* ctx, bool visible);
bool QtCursorVisible(void* ctx);
bool QtCursorPos(void* ctx, int32_t* x, int32_t* y);
void QtSetCursorPos(void* ctx, int32_t x, int32_t y);
bool QtScreenToClient(void* ctx, int32_t index, int32_t* x, int32_t* y);

// The cursor shown over the game windows while the cursor is visible: a shape or a picture.
QCursor VisibleGameCursor();
void QtSetCursorShape(void* ctx, HostCursorShape shape);
bool QtSetCursorImage(void* ctx, const uint8_t* bgra, int32_t width, int32_t height, int32_t hot_x, int32_t hot_y);

// Menus (qt_menus.cpp): the window's menu bar and popup menus, built from a menu set.
void QtSetMenuBar(void* ctx, int32_t index, const HostMenuSet* set, int32_t root);
uint32_t QtPopupMenu(void* ctx, int32_t index, const HostMenuSet* set, int32_t root, int32_t x, int32_t y);
// Fills `menu` with menu `index` of `set` (submenus recursively); each action's data is its id.
void FillQtMenu(QMenu* menu, const HostMenuSet& set, int32_t index);
// A menu bar (no parent) showing menu `root` of `set`; Alt does not open it. Its actions' data are ids.
QMenuBar* NewQtMenuBar(const HostMenuSet& set, int32_t root);

// The tray icon (qt_tray.cpp) and the program's own icon.
QIcon ProgramIcon();
void QtTraySet(void* ctx, const uint8_t* bgra, const char* tip);
void QtTrayRemove(void* ctx);

// Window shapes (qt_window_shape.cpp).
int QtSetShape(void* ctx, int32_t index, const ShapeRun* runs, int32_t count);
void QtClearShape(void* ctx, int32_t index);

class GameWindow : public QWidget {
 public:
  GameWindow(int32_t index, uint32_t style);

  void ApplyStyle(uint32_t style);
  void SetSizeLimits(int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height);
  void SetClientSize(int32_t width, int32_t height);
  // Puts the window into `states` without reporting the change as the user's command.
  void SetStatesQuietly(Qt::WindowStates states);
  void SetSystemMenuItem(uint32_t id, const QString& label);
  // Shows the system menu at the client's top left and carries out the choice.
  void OpenSystemMenu();
  // Repaints the area that presentation changed.
  void FlushPendingUpdate();
  // Repaints `client` (client coordinates) of the viewed pixels `view` now; the paint first calls
  // `compose`, which brings them up to date and sends the finished rows straight into the backing
  // store. True when the paint ran (and with it `compose`).
  bool RepaintComposed(const QRegion& client, const PresentViewRecord& view, PresentComposer compose, void* ctx);
  // Replaces the menu bar (null removes it); the client area keeps its size.
  void SetMenuBar(QMenuBar* bar);
  // The client area's top inside the widget: below the menu bar.
  int ClientTop() const;
  QSize ClientSize() const;
  // Carries out a system command at the next pump, as if the user had given it.
  void PostSystemCommand(uint32_t command);
  uint32_t Style() const { return style_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  // One rectangle of the client area (client coordinates) from the slot's picture and view, under the
  // slot's lock; viewed rows to copy straight into the store go to `copies`.
  void PaintClientRect(QPainter& p, const QtWindowSlot& slot, const QRect& r, std::vector<PresentRowCopy>* copies);
  // Adds the copy of the viewed part `viewed` (client coordinates) straight into the backing store the
  // painter draws into; false when that store is not an image of 32-bit pixels (the painter draws it).
  bool CopyViewIntoBackingStore(QPainter& p, const PresentViewRecord& v, const QRect& viewed,
                                std::vector<PresentRowCopy>* copies);
  // Runs the composition RepaintComposed asked for, its rows sent into the backing store where they
  // fall in `painted` (client coordinates); what of `painted` they covered, which needs no other paint.
  QRegion ComposeIntoBackingStore(QPainter& p, const QRegion& painted);
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  HostEvent NewEvent(HostEventKind kind) const;
  // Hands an event to the engine while this widget still stands for its window number.
  int Deliver(const HostEvent& ev);
  bool StillShown() const;
  // A system command from the menu or the frame; carries it out unless the engine swallows it.
  void SystemCommand(uint32_t command, bool after_the_fact, Qt::WindowStates previous);
  void ApplySizeConstraints();
  void WatchExposure();
  void MouseButton(QMouseEvent* e, bool down);

  int32_t index_;
  uint32_t style_ = 0;
  struct PendingCompose {
    PresentComposer compose = nullptr;
    void* ctx = nullptr;
    PresentViewRecord view;
    QRegion client;
  };
  PendingCompose pending_compose_;  // GUI thread only
  QMenuBar* menu_bar_ = nullptr;
  int32_t min_width_ = 0, min_height_ = 0, max_width_ = 0, max_height_ = 0;
  uint32_t menu_item_id_ = 0;
  QString menu_item_label_;
  // States the engine asked the window system for and that it has not confirmed yet: their
  // confirmations are not the user's commands.
  std::vector<Qt::WindowStates> requested_states_;
  // Set while the window system confirms one of them.
  bool confirming_state_ = false;
  QPointer<QObject> watched_window_;
  // The client size the engine asked for; a window without a sizing border keeps it.
  QSize client_size_{1, 1};
  // The virtual key each held native key went down as, so that its release matches.
  std::unordered_map<uint32_t, VkKey> held_keys_;
};
