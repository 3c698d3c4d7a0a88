// Menu bars and popup menus of the game windows, built from the engine's menu sets.
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProxyStyle>
#include <QWindow>
#include <memory>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/qt/qt_game_window.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"

namespace {

// Alt belongs to the game: it does not move the keyboard into the menu bar.
class NoAltMenuStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* data) const override {
    if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
    return QProxyStyle::styleHint(hint, option, widget, data);
  }
};

QString ItemText(const HostMenuItem& item) { return QString::fromStdString(Cp932ToUtf8(item.text.c_str())); }

QAction* AddItem(QMenu* into, QMenuBar* bar, const HostMenuSet& set, const HostMenuItem& item) {
  if (item.separator) return into ? into->addSeparator() : bar->addSeparator();
  if (item.submenu >= 0) {
    QMenu* sub = into ? into->addMenu(ItemText(item)) : bar->addMenu(ItemText(item));
    FillQtMenu(sub, set, item.submenu);
    sub->menuAction()->setEnabled(item.enabled);
    return sub->menuAction();
  }
  QAction* action = into ? into->addAction(ItemText(item)) : bar->addAction(ItemText(item));
  action->setData(item.id);
  action->setEnabled(item.enabled);
  action->setCheckable(item.checked);
  action->setChecked(item.checked);
  return action;
}

// The popup shows only where a user could answer it; headless it counts as dismissed.
bool PopupsCanShow() { return QGuiApplication::platformName() != QStringLiteral("offscreen"); }

}  // namespace

void FillQtMenu(QMenu* menu, const HostMenuSet& set, int32_t index) {
  for (const HostMenuItem& item : set.menus[static_cast<size_t>(index)]) AddItem(menu, nullptr, set, item);
}

QMenuBar* NewQtMenuBar(const HostMenuSet& set, int32_t root) {
  auto* bar = new QMenuBar;
  auto* style = new NoAltMenuStyle;
  style->setParent(bar);
  bar->setStyle(style);
  bar->setNativeMenuBar(false);
  for (const HostMenuItem& item : set.menus[static_cast<size_t>(root)]) AddItem(nullptr, bar, set, item);
  return bar;
}

void QtSetMenuBar(void*, int32_t index, const HostMenuSet* set, int32_t root) {
  RunOnGuiThreadF([&] {
    GameWindow* w = QtWindowSlots[index].widget;
    if (!w) return;
    if (!set) {
      w->SetMenuBar(nullptr);
      return;
    }
    QMenuBar* bar = NewQtMenuBar(*set, root);
    QPointer<GameWindow> owner(w);
    QObject::connect(bar, &QMenuBar::triggered, bar, [owner, index](QAction* action) {
      if (!owner || QtWindowSlots[index].widget != owner || action->menu()) return;
      HostEvent ev{};
      ev.kind = HostEventKind::kMenuCommand;
      ev.window = index;
      ev.code = action->data().toUInt();
      DeliverHostEvent(ev);
    });
    w->SetMenuBar(bar);
  });
}

uint32_t QtPopupMenu(void*, int32_t index, const HostMenuSet* set, int32_t root, int32_t x, int32_t y) {
  uint32_t chosen = 0;
  RunOnGuiThreadF([&] {
    if (!GuiRunning() || !PopupsCanShow()) return;
    // No parent widget: a window may go while the menu is open. The owner window is the menu's
    // transient parent, which the window system forgets by itself when that window goes.
    auto menu = std::make_unique<QMenu>();
    FillQtMenu(menu.get(), *set, root);
    if (GameWindow* owner = QtWindowSlots[index].widget) {
      menu->winId();
      if (QWindow* handle = menu->windowHandle()) handle->setTransientParent(owner->windowHandle());
    }
    if (QAction* a = menu->exec(QPoint(x, y))) chosen = a->data().toUInt();
  });
  return chosen;
}
