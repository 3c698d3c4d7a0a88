// Holding the screen saver off: the session bus's freedesktop ScreenSaver inhibit call where a
// screen saver answers there, else X11's screen-saver reset, repeated well within any timeout.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QTimer>

#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/screen_saver_hold.h"
#include "platform/x11/x11_display_modes.h"

namespace {

// SetHeld carries requests to the GUI thread, where HoldNow starts a hold and LetGoNow ends it.
// g_hold records which way took effect, a bus cookie or a running timer, so that the release
// undoes that one.
constexpr int kBusTimeoutMs = 2000;
constexpr int kResetPeriodMs = 30000;

struct Hold {
  bool inhibited = false;
  uint32_t cookie = 0;
  QTimer* reset = nullptr;
};
Hold g_hold;  // GUI thread only

QDBusMessage ScreenSaverCall(const char* method) {
  return QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                        "org.freedesktop.ScreenSaver", method);
}

void HoldNow() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    QDBusMessage call = ScreenSaverCall("Inhibit");
    call << QStringLiteral("kestrix") << QStringLiteral("a game is playing");
    // The GUI thread waits here for up to 2 seconds. An error, a timeout or a reply without a
    // cookie falls through to the X11 way.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
      g_hold.cookie = reply.arguments().at(0).toUInt();
      g_hold.inhibited = true;
      return;
    }
  }
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  // The timer first fires after 30 seconds, so the first reset is made at once.
  X11ResetScreenSaver();
  g_hold.reset = new QTimer;
  QObject::connect(g_hold.reset, &QTimer::timeout, [] { X11ResetScreenSaver(); });
  g_hold.reset->start(kResetPeriodMs);
}

void LetGoNow() {
  if (g_hold.inhibited) {
    QDBusMessage call = ScreenSaverCall("UnInhibit");
    // The cookie from the Inhibit reply tells the service which hold to end.
    call << g_hold.cookie;
    QDBusConnection::sessionBus().call(call, QDBus::Block, kBusTimeoutMs);
    g_hold.inhibited = false;
  }
  // Deleting the timer stops the resets; after a hold over the bus it is null and this does
  // nothing.
  delete g_hold.reset;
  g_hold.reset = nullptr;
}

void SetHeld(void*, bool held) {
  RunOnGuiThreadF([&] {
    if (!GuiRunning() || GuiHeadless()) return;
    if (held) {
      HoldNow();
    } else {
      LetGoNow();
    }
  });
}

const ScreenSaverHoldBackend kQtHold = {SetHeld, nullptr};

}  // namespace

const ScreenSaverHoldBackend* GuiScreenSaverHoldBackend() { return &kQtHold; }
