// The Qt application on the GUI thread and the message pump behind event_pump.h.
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QMetaObject>
#include <QScreen>
#include <QSocketNotifier>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clipboard.h"
#include "platform/default_app.h"
#include "platform/display.h"
#include "platform/document_type.h"
#include "platform/event_pump.h"
#include "platform/gpu_surface.h"
#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/menu_bar_window.h"
#include "platform/notice.h"
#include "platform/present.h"
#include "platform/qt/qt_child_windows.h"
#include "platform/qt/qt_game_window.h"
#include "platform/screen_saver_hold.h"
#include "platform/screen_saver_preview.h"
#include "platform/termination_signal.h"
#include "platform/window_host.h"
#include "platform/x11/x11_display_modes.h"

namespace {

// Read by any thread (notices ask whether windows can be shown).
std::atomic<QApplication*> g_app{nullptr};
std::atomic<bool> g_headless{false};
std::string g_program;
int g_argc = 1;
char* g_argv[2] = {nullptr, nullptr};

// Posted from any thread: the GUI thread's event loop (including modal ones) then serves the queue.
void WakeGuiThread(void*) {
  QMetaObject::invokeMethod(
      g_app.load(), [] { ServeGuiCalls(); }, Qt::QueuedConnection);
}

// A termination signal ends every open modal box (each as if cancelled), so that the loop that waits
// for the box returns and the engine's pump can end the run.
void EndModalBoxesOnSignal() {
  DrainTerminationSignalPipe();
  if (!TerminationSignalPending()) return;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    QDialog* box = qobject_cast<QDialog*>(w);
    if (box && box->isVisible() && box->windowModality() != Qt::NonModal) box->done(QDialog::Rejected);
  }
}

// Headless, Qt's remarks about what the offscreen platform cannot do are noise in the engine's log.
void QuietHandler(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    const QByteArray utf8 = text.toUtf8();
    std::fprintf(stderr, "qt: %s\n", utf8.constData());
  }
}

bool PumpOnce(void*) { return GuiPumpOnce(); }

// Asked by the scripts' pause on every instruction: answered without a trip to the GUI thread.
bool MainWindowActiveNow(void*) { return HostWindowActive(0); }

bool CursorPos(void*, int32_t* x, int32_t* y) { return HostCursorPos(x, y); }

void DesktopSizeNow(void*, int32_t* width, int32_t* height) {
  *width = 1920;
  *height = 1080;
  RunOnGuiThreadF([&] {
    if (!g_app) return;
    if (QScreen* s = QGuiApplication::primaryScreen()) {
      *width = s->geometry().width();
      *height = s->geometry().height();
    }
  });
}

const EventPumpBackend kQtPump = {PumpOnce, MainWindowActiveNow, CursorPos, DesktopSizeNow, nullptr};

// Chooses the platform when the user did not: the X11 display when there is one (falling back to no
// display when it cannot be opened), else Wayland, else none.
void ChoosePlatform() {
  if (std::getenv("QT_QPA_PLATFORM")) return;
  if (std::getenv("DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "xcb;offscreen", 1);
  } else if (!std::getenv("WAYLAND_DISPLAY")) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
}

}  // namespace

bool GuiStart(const char* program) {
  if (g_app) return true;
  ChoosePlatform();
  // Game pixels are screen pixels.
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
  g_program = program && *program ? program : "kestrix";
  g_argv[0] = g_program.data();
  g_argc = 1;
  // Quiet from the start when headless is asked for: the application's construction remarks too.
  const std::string asked = std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
  if (asked.rfind("offscreen", 0) == 0 || asked.rfind("minimal", 0) == 0) qInstallMessageHandler(QuietHandler);
  g_app = new QApplication(g_argc, g_argv);
  g_headless = QGuiApplication::platformName() == QLatin1String("offscreen") ||
               QGuiApplication::platformName() == QLatin1String("minimal");
  qInstallMessageHandler(g_headless ? QuietHandler : nullptr);
  QApplication::setQuitOnLastWindowClosed(false);
  ResetGuiCallQueue();
  MarkGuiThread();
  SetGuiCallWaker(WakeGuiThread, nullptr);
  SetWindowHostBackend(GuiWindowHostBackend());
  SetChildWindowBackend(QtChildWindowBackend());
  SetPresentBackend(GuiPresentBackend());
  SetGpuSurfaceBackend(GuiGpuSurfaceBackend());
  SetDisplayBackend(GuiDisplayBackend());
  // Display modes and other programs' window places are changed on X11 only; elsewhere full screen
  // keeps the current mode.
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    SetDisplayModeBackend(X11DisplayModeBackend());
    SetWindowPlacementBackend(X11WindowPlacementBackend());
  }
  SetDefaultAppBackend(GuiDefaultAppBackend());
  SetDocumentTypeBackend(GuiDocumentTypeBackend());
  SetScreenSaverPreviewBackend(GuiScreenSaverPreviewBackend());
  SetScreenSaverHoldBackend(GuiScreenSaverHoldBackend());
  SetClipboardBackend(GuiClipboardBackend());
  SetMenuBarWindowBackend(GuiMenuBarWindowBackend());
  SetEventPumpBackend(&kQtPump);
  SetNoticeBackend(GuiNoticeBackend());
  if (TerminationSignalFd() >= 0) {
    auto* notifier = new QSocketNotifier(TerminationSignalFd(), QSocketNotifier::Read, g_app.load());
    QObject::connect(notifier, &QSocketNotifier::activated, [] { EndModalBoxesOnSignal(); });
  }
  return true;
}

void GuiStop() {
  if (!g_app) return;
  SetNoticeBackend(nullptr);
  SetEventPumpBackend(nullptr);
  SetGuiCallWaker(nullptr, nullptr);
  ServeGuiCalls();
  CloseGuiCallQueue();
  SetMenuBarWindowBackend(nullptr);  // before the main window that owns it
  // The GPU surface is a child of the main window: closed before it.
  GpuSurfaceClose();
  SetGpuSurfaceBackend(nullptr);
  for (int32_t i = 0; i < kHostWindowCount; ++i) HostWindowDestroy(i);
  SetDefaultAppBackend(nullptr);
  SetDocumentTypeBackend(nullptr);
  SetScreenSaverPreviewBackend(nullptr);
  SetScreenSaverHoldBackend(nullptr);  // lets the screen saver go
  SetWindowPlacementBackend(nullptr);
  SetDisplayModeBackend(nullptr);  // puts the desktop's modes back
  SetClipboardBackend(nullptr);
  SetDisplayBackend(nullptr);
  SetPresentBackend(nullptr);
  SetChildWindowBackend(nullptr);
  SetWindowHostBackend(nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  delete g_app.exchange(nullptr);
  g_headless = false;
  qInstallMessageHandler(nullptr);
}

bool GuiRunning() { return g_app != nullptr; }

bool GuiHeadless() { return g_headless; }

bool GuiPumpOnce() {
  if (!g_app) return false;
  ServeGuiCalls();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // Windows destroyed from their own event handlers go here, outside every handler.
  if (HostEventDeliveryDepth() == 0) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ServeGuiCalls();
  return true;
}

const EventPumpBackend* GuiEventPumpBackend() { return &kQtPump; }

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(KX_LEAK_CHECKED)
// Fontconfig (Qt's font database) and D-Bus (Qt's desktop integration) keep what they allocated until
// the process ends; the leak checker of sanitizer builds is told so, and reports the engine's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }
// The list of suppressions used would otherwise end every run's stderr.
// The runtime's record of the TLS blocks of libraries loaded later (Mesa's LLVM) adds nothing to the
// check with glibc 2.25 and later, whose scan reaches those blocks as heap blocks; but a block that
// happens to start 16 bytes into a page is taken for one of glibc 2.19 with its header before it, and
// the check at exit scans the range read from those bytes and crashes ("Tracer caught signal 11",
// about one OpenGL process in a hundred). The record is not kept.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0:intercept_tls_get_addr=0"; }
#endif
