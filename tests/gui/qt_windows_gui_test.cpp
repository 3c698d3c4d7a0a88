// Game windows on a real X display (run under Xvfb): exposure and activation, keys typed through the
// X server (scan codes as a keyboard gives them), a presented picture on the screen, and the error
// dialog shown for a frame thread and closed with its exit button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/gui_test_events.h"
#include "platform/gui_pump.h"
#include "platform/notice.h"
#include "platform/present.h"
#include "platform/qt/qt_error_dialog.h"
#include "platform/window_host.h"

namespace {

using gui_test::g_events;
using gui_test::kSink;
using gui_test::PumpUntil;

bool Seen(HostEventKind kind, uint32_t code) {
  for (const HostEvent& e : g_events) {
    if (e.kind == kind && e.code == code) return true;
  }
  return false;
}

class QtWindowsOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    ASSERT_TRUE(GuiStart("qt_windows_gui_test"));
    ASSERT_FALSE(GuiHeadless());
  }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP();
    g_events.clear();
    SetHostEventSink(&kSink);
    const HostWindowSpec spec = {"display test", 160, 120, 100, 80, kHostStyleFrame, 0, nullptr};
    ASSERT_EQ(HostWindowCreate(0, &spec), 1);
    HostWindowShow(0, true);
    HostWindowActivate(0);
    ASSERT_TRUE(PumpUntil([] { return HostWindowActive(0); }));
  }

  void TearDown() override {
    HostWindowDestroy(0);
    GuiPumpOnce();
    SetHostEventSink(nullptr);
  }
};

TEST_F(QtWindowsOnDisplay, ExposedActiveAndTyping) {
  EXPECT_TRUE(Seen(HostEventKind::kPaint, 0));
  // Keys typed at the X server arrive with their scan codes.
  ASSERT_EQ(std::system("xdotool key a shift+1 Henkan_Mode Tab 2>/dev/null"), 0);
  ASSERT_TRUE(PumpUntil([] { return Seen(HostEventKind::kKeyUp, 9); }));
  EXPECT_TRUE(Seen(HostEventKind::kKeyDown, 'A'));
  EXPECT_TRUE(Seen(HostEventKind::kKeyDown, '1'));  // Shift+1 is still the 1 key
  EXPECT_TRUE(Seen(HostEventKind::kKeyUp, '1'));
  EXPECT_TRUE(Seen(HostEventKind::kKeyDown, 0x10));
  EXPECT_TRUE(Seen(HostEventKind::kKeyDown, 0x1C));  // henkan: VK_CONVERT
  uint8_t state[256];
  HostKeyboardState(state);
  EXPECT_EQ(state['A'], 0);
  EXPECT_EQ(state[0x10], 0);
}

TEST_F(QtWindowsOnDisplay, PresentedPictureIsOnTheScreen) {
  std::vector<uint32_t> pic(160 * 120);
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 160; ++x) pic[size_t(y) * 160 + x] = x < 80 ? 0x00FF0000u : 0x000000FFu;  // red | blue
  }
  ASSERT_EQ(PresentPicture(0, 0, 0, 160, 120, pic.data(), 160, 120, 0, 0, 160, 120), 0);
  auto* w = static_cast<QWidget*>(HostWindowHandle(0));
  QImage shot;
  ASSERT_TRUE(PumpUntil([&] {
    shot = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return shot.width() >= 160 && shot.pixel(150, 60) == 0xFF0000FFu;
  }));
  EXPECT_EQ(shot.pixel(10, 10), 0xFFFF0000u);
  if (const char* dir = std::getenv("KX_SCREENSHOT_DIR")) shot.save(QString::fromUtf8(dir) + "/present.png");
}

TEST_F(QtWindowsOnDisplay, ErrorDialogForAFrameThread) {
  const ErrorDialogRequest request = {104060,
                                      "Kestrix Debug Info.",
                                      "[a.png]\x83\x74\x83\x40\x83\x43\x83\x8b",
                                      "",
                                      nullptr,
                                      1,
                                      EditorButton::kDisabled,
                                      nullptr,
                                      nullptr};
  std::atomic<bool> returned{false};
  std::thread frame([&] {
    GetNoticeBackend()->error_dialog(&request);
    returned = true;
  });
  // The dialog is modal on the GUI thread; find it, keep a picture of it, press its exit button.
  bool closed = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<ErrorDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || closed) return;
    if (const char* dir = std::getenv("KX_SCREENSHOT_DIR")) {
      dialog->grab().save(QString::fromUtf8(dir) + "/error_dialog.png");
    }
    closed = true;
    dialog->exit_button()->click();
  });
  poll.start(20);
  EXPECT_TRUE(PumpUntil([&] { return returned.load(); }));
  frame.join();
  EXPECT_TRUE(closed);
}

}  // namespace
