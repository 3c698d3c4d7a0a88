// The full-screen menu-bar window: a frameless tool window owned by the main game window, holding a
// QMenuBar that fills it.
#include <QAction>
#include <QCloseEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <atomic>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/menu_bar_window.h"
#include "platform/qt/qt_game_window.h"

namespace {

class MenuBarWindow : public QWidget {
 public:
  MenuBarWindow(QWidget* owner, int height)
      : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
        height_(height) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral("kxMncl"));
    setFixedHeight(height);
  }

  // Replaces the bar's menus; null leaves an empty bar.
  void SetBar(QMenuBar* bar) {
    delete bar_.data();
    bar_ = bar;
    if (!bar) return;
    bar->setParent(this);
    bar->setGeometry(0, 0, width(), height_);
    QObject::connect(bar, &QMenuBar::triggered, bar, [](QAction* action) {
      if (action->menu()) return;
      // A choice here is the main window's menu command.
      HostEvent ev{};
      ev.kind = HostEventKind::kMenuCommand;
      ev.window = 0;
      ev.code = action->data().toUInt();
      DeliverHostEvent(ev);
    });
    bar->show();
  }

 protected:
  // The user cannot close the bar: it comes and goes with the cursor.
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
  void resizeEvent(QResizeEvent*) override {
    if (bar_) bar_->setGeometry(0, 0, width(), height_);
  }

 private:
  int height_;
  QPointer<QMenuBar> bar_;
};

QPointer<MenuBarWindow> g_window;  // GUI thread
std::atomic<int32_t> g_height{0};  // read by the frame step on any thread

// The window system's height of a one-line menu bar.
int MenuBarHeight() {
  QMenuBar probe;
  probe.setNativeMenuBar(false);
  probe.addAction(QStringLiteral("X"));
  return probe.sizeHint().height();
}

bool Create(void*, int32_t width) {
  bool made = false;
  RunOnGuiThreadF([&] {
    if (g_window) {
      made = true;
      return;
    }
    // Owned by the main window: it stays above it and goes with it.
    QWidget* owner = QtWindowSlots[0].widget;
    const int height = MenuBarHeight();
    g_window = new MenuBarWindow(owner, height);
    g_window->setGeometry(0, 0, width, height);
    g_height.store(height);
    QObject::connect(g_window.data(), &QObject::destroyed, [] { g_height.store(0); });
    made = true;
  });
  return made;
}

void Destroy(void*) {
  RunOnGuiThreadF([] {
    delete g_window.data();
    g_window = nullptr;
  });
  g_height.store(0);
}

bool Exists(void*) {
  bool exists = false;
  RunOnGuiThreadF([&] { exists = !g_window.isNull(); });
  return exists;
}

void SetMenu(void*, const HostMenuSet* set, int32_t root) {
  RunOnGuiThreadF([&] {
    if (g_window) g_window->SetBar(set ? NewQtMenuBar(*set, root) : nullptr);
  });
}

void Place(void*, int32_t x, int32_t y, int32_t width) {
  RunOnGuiThreadF([&] {
    if (g_window) g_window->setGeometry(x, y, width, g_window->height());
  });
}

void Show(void*, bool shown) {
  RunOnGuiThreadF([&] {
    if (!g_window) return;
    if (shown) {
      g_window->show();
      g_window->raise();
    } else {
      g_window->hide();
    }
  });
}

int32_t Height(void*) { return g_height.load(); }

const MenuBarWindowBackend kQtMenuBarWindow = {Create, Destroy, Exists, SetMenu, Place, Show, Height, nullptr};

}  // namespace

const MenuBarWindowBackend* GuiMenuBarWindowBackend() { return &kQtMenuBarWindow; }
