#include "platform/qt/qt_game_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_sjis.h"

namespace {

Qt::WindowFlags FlagsForStyle(uint32_t style) {
  Qt::WindowFlags f = (style & kHostStyleNoTaskbar) ? Qt::Tool : Qt::Window;
  if (style & kHostStyleFrame) {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
         Qt::WindowCloseButtonHint;
    if (!(style & kHostStyleNoMaximizeBox)) f |= Qt::WindowMaximizeButtonHint;
  } else {
    f |= Qt::FramelessWindowHint;
  }
  if (style & kHostStyleTopmost) f |= Qt::WindowStaysOnTopHint;
  return f;
}

constexpr Qt::WindowStates kSizedStates = Qt::WindowMaximized | Qt::WindowFullScreen;

bool HasLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return true;
  }
  return false;
}

uint8_t ButtonVk(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return kVkLButton;
    case Qt::RightButton: return kVkRButton;
    case Qt::MiddleButton: return kVkMButton;
    default: return 0;
  }
}

}  // namespace

GameWindow::GameWindow(int32_t index, uint32_t style)
    : QWidget(nullptr, FlagsForStyle(style)), index_(index), style_(style) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  setCursor(CursorHiddenOverWindows() ? QCursor(Qt::BlankCursor) : VisibleGameCursor());
  setWindowIcon(ProgramIcon());
  // The native window exists from the start, so that it can be embedded into and its exposure watched.
  winId();
  WatchExposure();
}

void GameWindow::ApplyStyle(uint32_t style) {
  if (style == style_) return;
  const bool shown = isVisible();
  style_ = style;
  setWindowFlags(FlagsForStyle(style));
  ApplySizeConstraints();
  if (shown) show();
  WatchExposure();
}

void GameWindow::SetSizeLimits(int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height) {
  min_width_ = std::max(min_width, 0);
  min_height_ = std::max(min_height, 0);
  max_width_ = std::max(max_width, 0);
  max_height_ = std::max(max_height, 0);
  ApplySizeConstraints();
}

void GameWindow::SetClientSize(int32_t width, int32_t height) {
  client_size_ = QSize(std::max(width, 1), std::max(height, 1));
  if (windowState() & kSizedStates) return;
  ApplySizeConstraints();
  resize(client_size_ + QSize(0, ClientTop()));
}

int GameWindow::ClientTop() const { return menu_bar_ ? menu_bar_->height() : 0; }

QSize GameWindow::ClientSize() const { return QSize(width(), std::max(height() - ClientTop(), 0)); }

void GameWindow::SetMenuBar(QMenuBar* bar) {
  if (menu_bar_) {
    menu_bar_->hide();
    menu_bar_->deleteLater();
  }
  menu_bar_ = bar;
  if (bar) {
    bar->setParent(this);
    bar->setGeometry(0, 0, width(), bar->sizeHint().height());
    bar->show();
  }
  if (windowState() & kSizedStates) {
    // The window keeps its size; the client area gives way to the bar.
    HostEvent ev = NewEvent(HostEventKind::kResize);
    ev.width = ClientSize().width();
    ev.height = ClientSize().height();
    Deliver(ev);
    return;
  }
  ApplySizeConstraints();
  resize(client_size_ + QSize(0, ClientTop()));
}

void GameWindow::PostSystemCommand(uint32_t command) {
  QPointer<GameWindow> self(this);
  QTimer::singleShot(0, this, [self, command] {
    if (self && self->StillShown()) self->SystemCommand(command, false, self->windowState());
  });
}

// A window without a sizing border keeps the client size the engine gave it; maximised and full-screen
// windows take whatever the window system gives them.
void GameWindow::ApplySizeConstraints() {
  if (windowState() & kSizedStates) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return;
  }
  const int top = ClientTop();
  if (!(style_ & kHostStyleFrame) || !(style_ & kHostStyleResizable)) {
    setMinimumSize(client_size_ + QSize(0, top));
    setMaximumSize(client_size_ + QSize(0, top));
    return;
  }
  setMinimumSize(std::max(min_width_, 1), std::max(min_height_, 1) + top);
  setMaximumSize(max_width_ > 0 ? max_width_ : QWIDGETSIZE_MAX, max_height_ > 0 ? max_height_ + top : QWIDGETSIZE_MAX);
}

void GameWindow::SetStatesQuietly(Qt::WindowStates states) {
  if (states == windowState()) return;
  // A window system that never confirms must not make the list grow without end.
  constexpr size_t kUnconfirmedLimit = 8;
  if (requested_states_.size() == kUnconfirmedLimit) requested_states_.erase(requested_states_.begin());
  requested_states_.push_back(states);
  setWindowState(states);
  ApplySizeConstraints();
}

void GameWindow::SetSystemMenuItem(uint32_t id, const QString& label) {
  menu_item_id_ = id;
  menu_item_label_ = label;
}

void GameWindow::WatchExposure() {
  QWindow* w = windowHandle();
  if (!w || w == watched_window_) return;
  if (watched_window_) watched_window_->removeEventFilter(this);
  w->installEventFilter(this);
  watched_window_ = w;
}

HostEvent GameWindow::NewEvent(HostEventKind kind) const {
  HostEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.kind = kind;
  ev.window = index_;
  return ev;
}

int GameWindow::Deliver(const HostEvent& ev) {
  // A window that was destroyed (and waits for deletion) no longer speaks for its number.
  if (QtWindowSlots[index_].widget != this) return 0;
  return DeliverHostEvent(ev);
}

bool GameWindow::StillShown() const { return QtWindowSlots[index_].widget == this; }

void GameWindow::FlushPendingUpdate() {
  QRegion r;
  {
    QtWindowSlot& slot = QtWindowSlots[index_];
    std::lock_guard<std::mutex> g(slot.lock);
    r = slot.pending_update;
    slot.pending_update = QRegion();
    slot.update_posted = false;
  }
  if (!r.isEmpty()) update(r.translated(0, ClientTop()));
}

bool GameWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watched_window_ && e->type() == QEvent::WindowStateChange) {
    // The window system reports a state. When it is one the engine asked for, the widget's change
    // event that it causes (if any) is not the user's command.
    const Qt::WindowStates reported = static_cast<QWindow*>(watched)->windowStates();
    auto it = std::find(requested_states_.begin(), requested_states_.end(), reported);
    const bool confirmation = it != requested_states_.end();
    if (confirmation) requested_states_.erase(requested_states_.begin(), it + 1);
    QPointer<GameWindow> self(this);
    confirming_state_ = confirmation;
    static_cast<QObject*>(watched)->event(e);
    if (self) confirming_state_ = false;
    return true;
  }
  if (watched == watched_window_ && e->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
    HostEvent ev = NewEvent(HostEventKind::kPaint);
    ev.width = ClientSize().width();
    ev.height = ClientSize().height();
    Deliver(ev);
  }
  return QWidget::eventFilter(watched, e);
}

void GameWindow::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // The picture starts below the menu bar.
  const int top = ClientTop();
  p.translate(0, top);
  QRegion painted = e->region().translated(0, -top) & QRect(QPoint(0, 0), ClientSize());
  // Before the slot's lock, which presenting threads wait for: the composition takes a while.
  if (pending_compose_.compose) painted -= ComposeIntoBackingStore(p, painted);
  QtWindowSlot& slot = QtWindowSlots[index_];
  std::lock_guard<std::mutex> g(slot.lock);
  // Rectangle by rectangle: places far apart repaint without what lies between them. Each is the
  // painter's clip on its own, so Qt copies the pixels straight, as under a one-rectangle region.
  // Viewed rows copied straight are copied together at the end (the rectangles do not overlap).
  std::vector<PresentRowCopy> copies;
  for (const QRect& r : painted) {
    p.setClipRect(r);
    PaintClientRect(p, slot, r, &copies);
  }
  CopyPresentRows(copies.data(), static_cast<int32_t>(copies.size()));
}

namespace {

// The backing store the painter draws into when it is an image of 32-bit B,G,R,A pixels (RGB32, or the
// ARGB32 forms the xcb platform uses for opaque windows; opaque pixels are the same bytes in each) at a
// whole-pixel offset, with that offset; null otherwise. A store shared with a copy would be detached
// by bits(), away from the painter's own pointer, so it is refused too.
QImage* RasterStore(QPainter& p, QPoint* offset) {
  QPaintEngine* engine = p.paintEngine();
  QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image || engine->type() != QPaintEngine::Raster) return nullptr;
  const QTransform& t = p.deviceTransform();
  if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy())) {
    return nullptr;
  }
  QImage* image = static_cast<QImage*>(device);
  const QImage::Format f = image->format();
  const bool bgra = f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
  if (!bgra || image->devicePixelRatio() != 1 || !image->isDetached()) return nullptr;
  *offset = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
  return image;
}

// Where composed rows go: the viewed pixels' rows into the store, inside the rectangles being painted.
struct StoreStream {
  uint8_t* bits;
  size_t stride;
  QPoint origin;  // the store position of the pixels' top left
  const uint8_t* src;
  size_t src_stride;
  std::vector<QRect> clip;  // store coordinates
};

void SendRowsToStore(void* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const StoreStream& s = *static_cast<const StoreStream*>(ctx);
  const QRect band = QRect(x0, y0, x1 - x0, y1 - y0).translated(s.origin);
  for (const QRect& c : s.clip) {
    const QRect r = band & c;
    if (r.isEmpty()) continue;
    const size_t bytes = size_t(r.width()) * 4;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      StreamPictureRow(s.bits + size_t(y) * s.stride + size_t(r.left()) * 4,
                       s.src + size_t(y - s.origin.y()) * s.src_stride + size_t(r.left() - s.origin.x()) * 4, bytes);
    }
  }
}

}  // namespace

bool GameWindow::RepaintComposed(const QRegion& client, const PresentViewRecord& view, PresentComposer compose,
                                 void* ctx) {
  // A window off screen would not paint now.
  if (!isVisible() || !updatesEnabled() || !windowHandle() || !windowHandle()->isExposed()) return false;
  pending_compose_ = {compose, ctx, view, client};
  repaint(client.translated(0, ClientTop()));
  const bool ran = pending_compose_.compose == nullptr;
  pending_compose_ = {};
  return ran;
}

QRegion GameWindow::ComposeIntoBackingStore(QPainter& p, const QRegion& painted) {
  const PendingCompose job = pending_compose_;
  pending_compose_.compose = nullptr;
  const PresentViewRecord& v = job.view;
  QPoint offset;
  QImage* image = isWindow() ? RasterStore(p, &offset) : nullptr;
  if (!image) {
    job.compose(job.ctx, nullptr);
    return QRegion();
  }
  StoreStream stream{image->bits(),
                     size_t(image->bytesPerLine()),
                     offset + QPoint(v.x, v.y),
                     reinterpret_cast<const uint8_t*>(v.pixels),
                     size_t(v.width) * 4,
                     {}};
  const QRect store = image->rect();
  for (const QRect& r : painted& QRect(v.x, v.y, v.width, v.height)) {
    const QRect c = r.translated(offset) & store;
    if (!c.isEmpty()) stream.clip.push_back(c);
  }
  const PresentRowStream rows{SendRowsToStore, &stream};
  if (!job.compose(job.ctx, &rows)) return QRegion();
  // Every row was sent wherever the store holds it and the paint asks for it.
  return job.client;
}

// The backing store of a raster window is an image of 32-bit pixels that Qt would fill from the view
// with a copy of rows made opaque: the rows are added to the copies made straight into it, shared
// among the engine's threads when it offers them. Anything else goes through the painter.
bool GameWindow::CopyViewIntoBackingStore(QPainter& p, const PresentViewRecord& v, const QRect& viewed,
                                          std::vector<PresentRowCopy>* copies) {
  QPoint offset;
  QImage* image = isWindow() ? RasterStore(p, &offset) : nullptr;
  const QRect dest = viewed.translated(offset);
  if (!image || !image->rect().contains(dest)) return false;
  const size_t row = size_t(v.width) * 4;
  const auto* src =
      reinterpret_cast<const uint8_t*>(v.pixels) + size_t(viewed.y() - v.y) * row + size_t(viewed.x() - v.x) * 4;
  uint8_t* dst = image->bits() + size_t(dest.y()) * size_t(image->bytesPerLine()) + size_t(dest.x()) * 4;
  copies->push_back({dst, size_t(image->bytesPerLine()), src, row, size_t(dest.width()) * 4, dest.height()});
  return true;
}

void GameWindow::PaintClientRect(QPainter& p, const QtWindowSlot& slot, const QRect& r,
                                 std::vector<PresentRowCopy>* copies) {
  if (slot.widget != this || !slot.surface.rect().contains(r)) p.fillRect(r, Qt::black);
  if (slot.widget != this) return;
  const PresentViewRecord& v = slot.view;
  const QRect viewed = v.pixels ? QRect(v.x, v.y, v.width, v.height) & r : QRect();
  if (viewed.isEmpty()) {
    p.drawImage(r.topLeft(), slot.surface, r);
    return;
  }
  for (const QRect& part : QRegion(r) - viewed) p.drawImage(part.topLeft(), slot.surface, part);
  if (CopyViewIntoBackingStore(p, v, viewed, copies)) return;
  // The fourth byte of the viewed pixels is not an alpha; Qt's 32-bit RGB format ignores it.
  const QImage picture(reinterpret_cast<const uchar*>(v.pixels), v.width, v.height, qsizetype(v.width) * 4,
                       QImage::Format_RGB32);
  p.drawImage(viewed.topLeft(), picture, viewed.translated(-v.x, -v.y));
}

void GameWindow::resizeEvent(QResizeEvent*) {
  if (menu_bar_) menu_bar_->setGeometry(0, 0, width(), menu_bar_->sizeHint().height());
  const QSize size = ClientSize();
  QtWindowSlot& slot = QtWindowSlots[index_];
  if (slot.widget == this) {
    std::lock_guard<std::mutex> g(slot.lock);
    if (slot.surface.size() != size && !size.isEmpty()) {
      // The new area starts black; what was shown stays where it was until the next picture.
      QImage next(size, QImage::Format_RGB32);
      next.fill(Qt::black);
      const int w = std::min(size.width(), slot.surface.width());
      const int h = std::min(size.height(), slot.surface.height());
      for (int y = 0; y < h; ++y) std::memcpy(next.scanLine(y), slot.surface.constScanLine(y), size_t(w) * 4);
      slot.surface = std::move(next);
    }
  }
  if (style_ & kHostStyleResizable && !(windowState() & (kSizedStates | Qt::WindowMinimized))) { client_size_ = size; }
  HostEvent ev = NewEvent(HostEventKind::kResize);
  ev.width = size.width();
  ev.height = size.height();
  Deliver(ev);
}

void GameWindow::moveEvent(QMoveEvent*) {
  HostEvent ev = NewEvent(HostEventKind::kMove);
  const QPoint p = frameGeometry().topLeft();
  ev.x = p.x();
  ev.y = p.y();
  Deliver(ev);
}

void GameWindow::keyPressEvent(QKeyEvent* e) {
  const uint32_t scan = e->nativeScanCode();
  VkKey key;
  if (e->isAutoRepeat() && scan != 0 && held_keys_.count(scan)) {
    key = held_keys_[scan];
  } else {
    key = VkFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier, scan, e->nativeVirtualKey());
  }
  if (key.vk != 0) {
    if (!e->isAutoRepeat()) {
      if (scan != 0) held_keys_[scan] = key;
      SetHostKeyDown(key.vk, key.side, true);
    }
    HostEvent ev = NewEvent(HostEventKind::kKeyDown);
    ev.code = key.vk;
    ev.repeat = e->isAutoRepeat();
    const Qt::KeyboardModifiers mods = e->modifiers();
    ev.sys = key.vk == kVkF10 || key.vk == kVkMenu || ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier));
    Deliver(ev);
    if (!StillShown()) return;
  }
  // Alt+Space opens the system menu of a framed window.
  if (e->key() == Qt::Key_Space && (e->modifiers() & Qt::AltModifier) && (style_ & kHostStyleFrame)) OpenSystemMenu();
}

void GameWindow::keyReleaseEvent(QKeyEvent* e) {
  // Held keys repeat as presses only; the window system's paired releases are not real ones.
  if (e->isAutoRepeat()) return;
  const uint32_t scan = e->nativeScanCode();
  VkKey key;
  auto held = scan != 0 ? held_keys_.find(scan) : held_keys_.end();
  if (held != held_keys_.end()) {
    key = held->second;
    held_keys_.erase(held);
  } else {
    key = VkFromQtKey(e->key(), e->modifiers() & Qt::KeypadModifier, scan, e->nativeVirtualKey());
  }
  if (key.vk == 0) return;
  SetHostKeyDown(key.vk, key.side, false);
  HostEvent ev = NewEvent(HostEventKind::kKeyUp);
  ev.code = key.vk;
  const Qt::KeyboardModifiers mods = e->modifiers();
  ev.sys = key.vk == kVkF10 || key.vk == kVkMenu || ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier));
  Deliver(ev);
}

void GameWindow::MouseButton(QMouseEvent* e, bool down) {
  const uint8_t vk = ButtonVk(e->button());
  if (vk == 0) return;
  SetHostKeyDown(vk, 0, down);
  HostEvent ev = NewEvent(down ? HostEventKind::kMouseDown : HostEventKind::kMouseUp);
  ev.code = vk;
  const QPoint p = e->position().toPoint();
  ev.x = p.x();
  ev.y = p.y() - ClientTop();
  Deliver(ev);
}

void GameWindow::mousePressEvent(QMouseEvent* e) { MouseButton(e, true); }

// The second press of a double click is a press like any other.
void GameWindow::mouseDoubleClickEvent(QMouseEvent* e) { MouseButton(e, true); }

void GameWindow::mouseReleaseEvent(QMouseEvent* e) { MouseButton(e, false); }

void GameWindow::mouseMoveEvent(QMouseEvent* e) {
  HostEvent ev = NewEvent(HostEventKind::kMouseMove);
  const QPoint p = e->position().toPoint();
  ev.x = p.x();
  ev.y = p.y() - ClientTop();
  Deliver(ev);
}

void GameWindow::wheelEvent(QWheelEvent* e) {
  const int dy = e->angleDelta().y();
  if (dy == 0) {
    e->ignore();
    return;
  }
  HostEvent ev = NewEvent(HostEventKind::kWheel);
  ev.delta = std::clamp(dy, -32768, 32767);
  const QPoint p = e->position().toPoint();
  ev.x = p.x();
  ev.y = p.y() - ClientTop();
  Deliver(ev);
}

void GameWindow::changeEvent(QEvent* e) {
  if (e->type() == QEvent::ActivationChange) {
    const bool active = isActiveWindow();
    if (StillShown()) QtWindowSlots[index_].active.store(active);
    // Keys let go while another window has the keyboard would never be seen released.
    if (!active) {
      held_keys_.clear();
      if (StillShown()) HostClearKeyboardState();
    }
    HostEvent ev = NewEvent(HostEventKind::kActivate);
    ev.active = active;
    Deliver(ev);
  } else if (e->type() == QEvent::WindowStateChange) {
    const Qt::WindowStates old = static_cast<QWindowStateChangeEvent*>(e)->oldState();
    const Qt::WindowStates now = windowState();
    ApplySizeConstraints();
    // Changes the engine made itself come unannounced (from setWindowState) or as confirmations.
    if (e->spontaneous() && !confirming_state_) {
      uint32_t command = 0;
      if ((now & Qt::WindowMinimized) && !(old & Qt::WindowMinimized)) {
        command = kSysCommandMinimize;
      } else if ((now & Qt::WindowMaximized) && !(now & Qt::WindowMinimized) && !(old & Qt::WindowMaximized)) {
        command = kSysCommandMaximize;
      } else if (!(now & (Qt::WindowMinimized | kSizedStates)) && (old & (Qt::WindowMinimized | Qt::WindowMaximized))) {
        command = kSysCommandRestore;
      }
      if (command != 0) SystemCommand(command, true, old);
    }
  }
  QWidget::changeEvent(e);
}

void GameWindow::SystemCommand(uint32_t command, bool after_the_fact, Qt::WindowStates previous) {
  HostEvent ev = NewEvent(HostEventKind::kSystemCommand);
  ev.code = command;
  ev.after_the_fact = after_the_fact;
  const int result = Deliver(ev);
  if (!StillShown()) return;
  if (result == 1) {
    if (after_the_fact) {
      QPointer<GameWindow> self(this);
      QTimer::singleShot(0, this, [self, previous] {
        if (self) self->SetStatesQuietly(previous);
      });
    }
    return;
  }
  if (after_the_fact) return;
  const Qt::WindowStates ws = windowState();
  switch (command) {
    case kSysCommandMinimize: SetStatesQuietly(ws | Qt::WindowMinimized); break;
    case kSysCommandMaximize: SetStatesQuietly((ws & ~Qt::WindowMinimized) | Qt::WindowMaximized); break;
    case kSysCommandRestore: SetStatesQuietly(ws & ~(Qt::WindowMinimized | Qt::WindowMaximized)); break;
    case kSysCommandClose: Deliver(NewEvent(HostEventKind::kClose)); break;
    default: break;
  }
}

void GameWindow::OpenSystemMenu() {
  const Qt::WindowStates ws = windowState();
  const bool sized = ws & kSizedStates;
  // No parent: the window may be destroyed while the menu is open.
  auto menu = std::make_unique<QMenu>();
  auto add = [&](const char* label, uint32_t command, bool enabled) {
    QAction* a = menu->addAction(QString::fromUtf8(label));
    a->setData(command);
    a->setEnabled(enabled);
  };
  if (menu_item_id_ != 0) {
    QAction* a = menu->addAction(menu_item_label_);
    a->setData(menu_item_id_);
    menu->addSeparator();
  }
  add("元のサイズに戻す(&R)", kSysCommandRestore, sized || (ws & Qt::WindowMinimized));
  add("最小化(&N)", kSysCommandMinimize, !(ws & Qt::WindowMinimized));
  add("最大化(&X)", kSysCommandMaximize, !sized);
  menu->addSeparator();
  add("閉じる(&C)\tAlt+F4", kSysCommandClose, true);
  QPointer<GameWindow> self(this);
  QAction* chosen = menu->exec(mapToGlobal(QPoint(0, ClientTop())));
  if (!self || !StillShown()) return;
  // The menu took the key releases.
  held_keys_.clear();
  HostClearKeyboardState();
  if (chosen) SystemCommand(chosen->data().toUInt(), false, windowState());
}

void GameWindow::closeEvent(QCloseEvent* e) {
  // The engine decides whether the window goes; it destroys it itself.
  e->ignore();
  SystemCommand(kSysCommandClose, false, windowState());
}

void GameWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (HasLocalFiles(e->mimeData())) e->acceptProposedAction();
}

void GameWindow::dragMoveEvent(QDragMoveEvent* e) {
  if (HasLocalFiles(e->mimeData())) e->acceptProposedAction();
}

void GameWindow::dropEvent(QDropEvent* e) {
  if (!HasLocalFiles(e->mimeData())) return;
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls()) {
    if (url.isLocalFile()) paths.push_back(Utf8ToCp932(url.toLocalFile().toStdString()));
  }
  std::vector<const char*> names;
  names.reserve(paths.size());
  for (const std::string& p : paths) names.push_back(p.c_str());
  e->acceptProposedAction();
  HostEvent ev = NewEvent(HostEventKind::kDropFiles);
  const QPoint p = e->position().toPoint();
  ev.x = p.x();
  ev.y = p.y() - ClientTop();
  ev.files = names.data();
  ev.file_count = static_cast<uint32_t>(names.size());
  Deliver(ev);
}

// Tab is a game key, not a focus move.
bool GameWindow::focusNextPrevChild(bool) { return false; }
