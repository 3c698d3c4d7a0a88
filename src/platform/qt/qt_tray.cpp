// The tray icon and the program's own icon.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/qt/qt_game_window.h"
#include "platform/qt/qt_plain_text.h"
#include "platform/window_host.h"

namespace {

// GUI thread only.
QSystemTrayIcon* g_tray = nullptr;

void OnActivated(QSystemTrayIcon::ActivationReason reason) {
  uint32_t code = 0;
  if (reason == QSystemTrayIcon::Trigger) code = kTrayClickLeftDown;
  if (reason == QSystemTrayIcon::DoubleClick) code = kTrayClickLeftDouble;
  if (reason == QSystemTrayIcon::Context) code = kTrayClickRightUp;
  if (code == 0) return;
  HostEvent ev{};
  ev.kind = HostEventKind::kTrayClick;
  ev.window = 0;
  ev.code = code;
  DeliverHostEvent(ev);
}

}  // namespace

QIcon ProgramIcon() {
  // A small falcon-blue disc with a light wing stroke, drawn once.
  static const QIcon icon = [] {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x2A, 0x5D, 0x8F));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 28, 28);
    p.setPen(QPen(QColor(0xF2, 0xE8, 0xCF), 4));
    p.drawLine(8, 20, 16, 10);
    p.drawLine(16, 10, 25, 18);
    p.end();
    return QIcon(QPixmap::fromImage(image));
  }();
  return icon;
}

void QtTraySet(void*, const uint8_t* bgra, const char* tip) {
  QImage picture;
  if (bgra) { picture = QImage(bgra, kTrayIconSide, kTrayIconSide, kTrayIconSide * 4, QImage::Format_ARGB32).copy(); }
  // A tooltip takes tag-like text as rich text: the game's tip is escaped.
  const QString text = ToolTipOf(QStringFromSjis(tip));
  RunOnGuiThreadF([&] {
    if (!GuiRunning()) return;
    if (!g_tray) {
      g_tray = new QSystemTrayIcon(qGuiApp);
      QObject::connect(g_tray, &QSystemTrayIcon::activated, g_tray, OnActivated);
    }
    g_tray->setIcon(picture.isNull() ? ProgramIcon() : QIcon(QPixmap::fromImage(picture)));
    g_tray->setToolTip(text);
    // Without a tray on the desktop nothing shows; that is no failure.
    g_tray->show();
  });
}

void QtTrayRemove(void*) {
  RunOnGuiThreadF([&] {
    if (g_tray) g_tray->hide();
  });
}
