// Child windows for pictures other libraries draw: native widgets inside a game window that Qt never
// paints and that mouse input passes through.
#include "platform/qt/qt_child_windows.h"

#include <QGuiApplication>
#include <QPaintEngine>
#include <QPointer>
#include <QWidget>
#include <unordered_map>

#include "platform/gui_call_queue.h"
#include "platform/qt/qt_game_window.h"
#include "platform/window_host.h"

namespace {

class ChildPane : public QWidget {
 public:
  explicit ChildPane(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
  }
  // Whatever draws into the window owns its pixels.
  QPaintEngine* paintEngine() const override { return nullptr; }
};

// GUI thread only.
std::unordered_map<int32_t, QPointer<ChildPane>> g_children;
int32_t g_next_id = 1;

ChildPane* Find(int32_t id) {
  auto it = g_children.find(id);
  if (it == g_children.end()) return nullptr;
  if (!it->second) {
    // Gone with its parent window.
    g_children.erase(it);
    return nullptr;
  }
  return it->second.data();
}

int32_t Create(void*, int32_t parent, const HostChildRect& r) {
  int32_t id = 0;
  RunOnGuiThreadF([&] {
    QWidget* owner = QtWindowSlots[parent].widget;
    if (!owner) return;
    auto* pane = new ChildPane(owner);
    pane->setGeometry(r.x, r.y, r.width, r.height);
    pane->show();
    id = g_next_id++;
    g_children[id] = pane;
  });
  return id;
}

void Place(void*, int32_t id, const HostChildRect& r) {
  RunOnGuiThreadF([&] {
    if (ChildPane* pane = Find(id)) pane->setGeometry(r.x, r.y, r.width, r.height);
  });
}

void Destroy(void*, int32_t id) {
  RunOnGuiThreadF([&] {
    if (ChildPane* pane = Find(id)) {
      QWidget* parent = pane->parentWidget();
      pane->hide();
      pane->deleteLater();
      // What the child covered shows the game window's picture again.
      if (parent) parent->update();
    }
    g_children.erase(id);
  });
}

bool Exists(void*, int32_t id) {
  bool found = false;
  RunOnGuiThreadF([&] { found = Find(id) != nullptr; });
  return found;
}

uint64_t NativeId(void*, int32_t id) {
  uint64_t native = 0;
  RunOnGuiThreadF([&] {
    ChildPane* pane = Find(id);
    // Only X11 windows can be handed to another library.
    if (pane && QGuiApplication::platformName() == QLatin1String("xcb")) native = pane->winId();
  });
  return native;
}

const ChildWindowBackend kQtChildren = {Create, Place, Destroy, Exists, NativeId, nullptr};

}  // namespace

const ChildWindowBackend* QtChildWindowBackend() { return &kQtChildren; }
