// Game windows on the headless (offscreen) window system: creation, events into the engine, the
// keyboard state, close requests, states, shapes, dropped files, the cursor and presentation.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/gui_pump.h"
#include "platform/present.h"
#include "platform/text_sjis.h"
#include "platform/window_host.h"

namespace {

struct Seen {
  HostEventKind kind;
  int32_t window;
  uint32_t code;
  int32_t x, y, width, height, delta;
  uint8_t sys, repeat, active, after;
  std::vector<std::string> files;
};

struct Recorder {
  std::vector<Seen> events;
  // What system commands answer: 1 swallows.
  int command_result = 0;
  // Destroys the window when its kClose arrives, as the engine's close handling does.
  bool destroy_on_close = false;

  std::vector<Seen> Of(HostEventKind kind) const {
    std::vector<Seen> out;
    for (const Seen& s : events) {
      if (s.kind == kind) out.push_back(s);
    }
    return out;
  }
};

Recorder* g_recorder = nullptr;

int RecordEvent(void*, const HostEvent* e) {
  Seen s{e->kind,   e->window, e->code,           e->x, e->y, e->width, e->height, e->delta, e->sys,
         e->repeat, e->active, e->after_the_fact, {}};
  for (uint32_t i = 0; i < e->file_count; ++i) s.files.push_back(e->files[i]);
  g_recorder->events.push_back(s);
  if (e->kind == HostEventKind::kClose && g_recorder->destroy_on_close) HostWindowDestroy(e->window);
  return e->kind == HostEventKind::kSystemCommand ? g_recorder->command_result : 0;
}

const HostEventSink kSink = {RecordEvent, nullptr};

void Pump() {
  for (int i = 0; i < 5; ++i) GuiPumpOnce();
}

HostWindowSpec Spec(uint32_t style, int32_t w = 320, int32_t h = 240) {
  return HostWindowSpec{"\x83\x65\x83\x58\x83\x67", w, h, 40, 30, style, 0, nullptr};  // "テスト"
}

class QtWindowHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ASSERT_TRUE(GuiStart("qt_window_host_test"));
  }

  void SetUp() override {
    g_recorder = &recorder_;
    SetHostEventSink(&kSink);
    HostClearKeyboardState();
    HostSetCursorVisible(true);
  }

  void TearDown() override {
    for (int32_t i = 0; i < kHostWindowCount; ++i) HostWindowDestroy(i);
    Pump();
    SetHostEventSink(nullptr);
    g_recorder = nullptr;
  }

  QWidget* Widget(int32_t index) { return static_cast<QWidget*>(HostWindowHandle(index)); }

  // Creates window `index`, shows it and lets the events settle; the recorder starts empty.
  QWidget* Open(int32_t index, uint32_t style = kHostStyleFrame, int32_t w = 320, int32_t h = 240) {
    const HostWindowSpec spec = Spec(style, w, h);
    EXPECT_EQ(HostWindowCreate(index, &spec), 1);
    HostWindowShow(index, true);
    HostWindowActivate(index);
    Pump();
    recorder_.events.clear();
    return Widget(index);
  }

  void Key(QWidget* w, QEvent::Type type, int key, uint32_t scan, Qt::KeyboardModifiers mods = Qt::NoModifier,
           bool repeat = false) {
    QKeyEvent e(type, key, mods, scan, 0, 0, QString(), repeat);
    QCoreApplication::sendEvent(w, &e);
  }

  void Mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPointF at) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
  }

  Recorder recorder_;
};

TEST_F(QtWindowHost, CreateShowAndActivate) {
  const HostWindowSpec spec = Spec(kHostStyleFrame);
  ASSERT_EQ(HostWindowCreate(0, &spec), 1);
  EXPECT_TRUE(HostWindowExists(0));
  EXPECT_FALSE(HostWindowShown(0));  // created hidden
  QWidget* w = Widget(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QString::fromUtf8("テスト"));
  EXPECT_NE(HostWindowNativeId(0), 0u);

  HostWindowShow(0, true);
  HostWindowActivate(0);
  Pump();
  EXPECT_TRUE(HostWindowShown(0));
  EXPECT_TRUE(HostWindowActive(0));
  EXPECT_TRUE(MainWindowActive());
  const auto activations = recorder_.Of(HostEventKind::kActivate);
  ASSERT_FALSE(activations.empty());
  EXPECT_EQ(activations.back().active, 1);
  EXPECT_FALSE(recorder_.Of(HostEventKind::kPaint).empty());

  HostWindowGeometry g;
  ASSERT_TRUE(HostWindowGetGeometry(0, &g));
  EXPECT_EQ(g.client_width, 320);
  EXPECT_EQ(g.client_height, 240);

  // An empty title shows as a space.
  HostWindowSetTitle(0, "");
  EXPECT_EQ(w->windowTitle(), QStringLiteral(" "));
  // The game's title is shown as written: Qt's "[*]" marks and tags stay text.
  HostWindowSetTitle(0, "Save [*] <b>x</b>[*][*]");
  ASSERT_NE(w->windowHandle(), nullptr);
  EXPECT_EQ(w->windowHandle()->title(), QStringLiteral("Save [*] <b>x</b>[*][*]"));
}

TEST_F(QtWindowHost, IndexesAndDestruction) {
  const HostWindowSpec spec = Spec(kHostStyleFrame);
  EXPECT_EQ(HostWindowCreate(-1, &spec), 0);
  EXPECT_EQ(HostWindowCreate(kHostWindowCount, &spec), 0);
  ASSERT_EQ(HostWindowCreate(2, &spec), 1);
  EXPECT_EQ(HostWindowCreate(2, &spec), 0);  // taken
  QPointer<QWidget> old = Widget(2);
  HostWindowDestroy(2);
  EXPECT_FALSE(HostWindowExists(2));
  EXPECT_EQ(HostWindowHandle(2), nullptr);
  EXPECT_EQ(PresentFill(2, 0, 0, 1, 1, 0), -1);
  Pump();
  EXPECT_TRUE(old.isNull());
  // The number can be used again.
  EXPECT_EQ(HostWindowCreate(2, &spec), 1);
}

TEST_F(QtWindowHost, KeysReachTheEngineAndTheKeyboardState) {
  QWidget* w = Open(0);
  uint8_t state[256];

  Key(w, QEvent::KeyPress, Qt::Key_A, 38);
  HostKeyboardState(state);
  EXPECT_EQ(state['A'], 0x80);
  // Auto-repeat: a press marked as repeat, and the paired release is not a release.
  Key(w, QEvent::KeyRelease, Qt::Key_A, 38, Qt::NoModifier, true);
  Key(w, QEvent::KeyPress, Qt::Key_A, 38, Qt::NoModifier, true);
  HostKeyboardState(state);
  EXPECT_EQ(state['A'], 0x80);
  Key(w, QEvent::KeyRelease, Qt::Key_A, 38);
  HostKeyboardState(state);
  EXPECT_EQ(state['A'], 0);

  auto downs = recorder_.Of(HostEventKind::kKeyDown);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].code, uint32_t('A'));
  EXPECT_EQ(downs[0].repeat, 0);
  EXPECT_EQ(downs[1].repeat, 1);
  EXPECT_EQ(recorder_.Of(HostEventKind::kKeyUp).size(), 1u);

  // A key released with another character (Shift let go first) is still the key that went down.
  Key(w, QEvent::KeyPress, Qt::Key_Exclam, 10, Qt::ShiftModifier);
  Key(w, QEvent::KeyRelease, Qt::Key_1, 10);
  HostKeyboardState(state);
  EXPECT_EQ(state['1'], 0);

  // Tab is a key, not a focus move.
  recorder_.events.clear();
  Key(w, QEvent::KeyPress, Qt::Key_Tab, 23);
  ASSERT_EQ(recorder_.Of(HostEventKind::kKeyDown).size(), 1u);
  EXPECT_EQ(recorder_.Of(HostEventKind::kKeyDown)[0].code, 9u);
  Key(w, QEvent::KeyRelease, Qt::Key_Tab, 23);
}

TEST_F(QtWindowHost, ShiftSidesAndSystemKeys) {
  QWidget* w = Open(0);
  uint8_t state[256];
  Key(w, QEvent::KeyPress, Qt::Key_Shift, 50);
  Key(w, QEvent::KeyPress, Qt::Key_Shift, 62, Qt::ShiftModifier);
  Key(w, QEvent::KeyRelease, Qt::Key_Shift, 50, Qt::ShiftModifier);
  HostKeyboardState(state);
  EXPECT_EQ(state[0x10], 0x80);  // right Shift still holds
  EXPECT_EQ(state[0xA0], 0);
  EXPECT_EQ(state[0xA1], 0x80);
  Key(w, QEvent::KeyRelease, Qt::Key_Shift, 62);
  HostKeyboardState(state);
  EXPECT_EQ(state[0x10], 0);
  EXPECT_EQ(state[0xA1], 0);
  // Key events name the common key.
  EXPECT_EQ(recorder_.Of(HostEventKind::kKeyDown)[0].code, 0x10u);

  recorder_.events.clear();
  Key(w, QEvent::KeyPress, Qt::Key_X, 53, Qt::AltModifier);
  Key(w, QEvent::KeyPress, Qt::Key_X, 53, Qt::AltModifier | Qt::ControlModifier);
  Key(w, QEvent::KeyPress, Qt::Key_F10, 76);
  Key(w, QEvent::KeyPress, Qt::Key_F9, 75);
  auto downs = recorder_.Of(HostEventKind::kKeyDown);
  ASSERT_EQ(downs.size(), 4u);
  EXPECT_EQ(downs[0].sys, 1);  // Alt+X
  EXPECT_EQ(downs[1].sys, 0);  // Ctrl+Alt+X (AltGr)
  EXPECT_EQ(downs[2].sys, 1);  // F10
  EXPECT_EQ(downs[3].sys, 0);
}

TEST_F(QtWindowHost, LosingTheKeyboardReleasesEveryKey) {
  QWidget* w = Open(0);
  Key(w, QEvent::KeyPress, Qt::Key_Z, 52);
  Mouse(w, QEvent::MouseButtonPress, Qt::LeftButton, QPointF(5, 5));
  uint8_t state[256];
  HostKeyboardState(state);
  ASSERT_EQ(state['Z'], 0x80);
  ASSERT_EQ(state[1], 0x80);
  // Another game window takes the keyboard.
  Open(1);
  EXPECT_FALSE(HostWindowActive(0));
  HostKeyboardState(state);
  EXPECT_EQ(state['Z'], 0);
  EXPECT_EQ(state[1], 0);
}

TEST_F(QtWindowHost, MouseButtonsMotionAndWheel) {
  QWidget* w = Open(0);
  Mouse(w, QEvent::MouseButtonPress, Qt::RightButton, QPointF(10, 20));
  uint8_t state[256];
  HostKeyboardState(state);
  EXPECT_EQ(state[2], 0x80);
  Mouse(w, QEvent::MouseButtonRelease, Qt::RightButton, QPointF(10, 20));
  Mouse(w, QEvent::MouseButtonDblClick, Qt::MiddleButton, QPointF(3, 4));
  Mouse(w, QEvent::MouseButtonRelease, Qt::MiddleButton, QPointF(3, 4));
  Mouse(w, QEvent::MouseButtonPress, Qt::BackButton, QPointF(3, 4));  // not a game button
  HostKeyboardState(state);
  EXPECT_EQ(state[2], 0);
  EXPECT_EQ(state[4], 0);

  auto downs = recorder_.Of(HostEventKind::kMouseDown);
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].code, 2u);
  EXPECT_EQ(downs[0].x, 10);
  EXPECT_EQ(downs[0].y, 20);
  EXPECT_EQ(downs[1].code, 4u);  // the second press of a double click is a press
  EXPECT_EQ(recorder_.Of(HostEventKind::kMouseUp).size(), 2u);

  QMouseEvent move(QEvent::MouseMove, QPointF(7, 8), w->mapToGlobal(QPointF(7, 8)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(w, &move);
  auto moves = recorder_.Of(HostEventKind::kMouseMove);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].x, 7);
  EXPECT_EQ(moves[0].y, 8);

  for (int dy : {120, -240, 0}) {
    QWheelEvent wheel(QPointF(1, 2), w->mapToGlobal(QPointF(1, 2)), QPoint(), QPoint(dy == 0 ? 120 : 0, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
  }
  auto wheels = recorder_.Of(HostEventKind::kWheel);
  ASSERT_EQ(wheels.size(), 2u);  // a sideways turn is not the wheel
  EXPECT_EQ(wheels[0].delta, 120);
  EXPECT_EQ(wheels[1].delta, -240);
}

TEST_F(QtWindowHost, CloseBoxAsksTheEngine) {
  QWidget* w = Open(0);
  // Swallowed: nothing closes.
  recorder_.command_result = 1;
  QCloseEvent swallowed;
  QCoreApplication::sendEvent(w, &swallowed);
  auto commands = recorder_.Of(HostEventKind::kSystemCommand);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].code, kSysCommandClose);
  EXPECT_EQ(commands[0].after, 0);
  EXPECT_TRUE(recorder_.Of(HostEventKind::kClose).empty());
  EXPECT_TRUE(HostWindowExists(0));

  // Let through: a close follows, and the engine may destroy the window inside it.
  recorder_.command_result = 0;
  recorder_.destroy_on_close = true;
  QPointer<QWidget> guard(w);
  QCloseEvent let_through;
  QCoreApplication::sendEvent(w, &let_through);
  EXPECT_EQ(recorder_.Of(HostEventKind::kClose).size(), 1u);
  EXPECT_FALSE(HostWindowExists(0));
  Pump();
  EXPECT_TRUE(guard.isNull());
}

TEST_F(QtWindowHost, SystemMenuItemAndCommands) {
  const HostWindowSpec spec = {
      "main", 320, 240, 0, 0, kHostStyleFrame, 30001, "\x8f\x89\x8a\xfa\x83\x54\x83\x43\x83\x59"};  // "初期サイズ"
  ASSERT_EQ(HostWindowCreate(0, &spec), 1);
  HostWindowShow(0, true);
  HostWindowActivate(0);
  Pump();
  QWidget* w = Widget(0);
  recorder_.events.clear();
  recorder_.command_result = 1;

  // Alt+Space opens the system menu; choose its first item.
  std::vector<QString> labels;
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) labels.push_back(a->isSeparator() ? QStringLiteral("-") : a->text());
    menu->setActiveAction(menu->actions().first());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(menu, &enter);
  });
  Key(w, QEvent::KeyPress, Qt::Key_Space, 65, Qt::AltModifier);
  ASSERT_GE(labels.size(), 3u);
  EXPECT_EQ(labels[0], QString::fromUtf8("初期サイズ"));
  EXPECT_EQ(labels[1], QStringLiteral("-"));
  auto commands = recorder_.Of(HostEventKind::kSystemCommand);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].code, 30001u);
  // The menu took the key releases: nothing stays held.
  uint8_t state[256];
  HostKeyboardState(state);
  EXPECT_EQ(state[0x20], 0);
}

TEST_F(QtWindowHost, StateChangesByTheWindowManagerCanBeRefused) {
  QWidget* w = Open(0);
  // The engine's own state changes are not reported back as commands.
  HostWindowSetState(0, HostWindowState::kMaximized);
  EXPECT_EQ(HostWindowGetState(0), HostWindowState::kMaximized);
  HostWindowSetState(0, HostWindowState::kNormal);
  EXPECT_TRUE(recorder_.Of(HostEventKind::kSystemCommand).empty());

  Pump();  // the window system confirms those
  EXPECT_EQ(HostWindowGetState(0), HostWindowState::kNormal);
  EXPECT_TRUE(recorder_.Of(HostEventKind::kSystemCommand).empty());

  // The window manager minimises; the engine refuses, and the window comes back.
  recorder_.command_result = 1;
  w->windowHandle()->setWindowStates(Qt::WindowMinimized);
  Pump();
  auto commands = recorder_.Of(HostEventKind::kSystemCommand);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].code, kSysCommandMinimize);
  EXPECT_EQ(commands[0].after, 1);
  EXPECT_EQ(HostWindowGetState(0), HostWindowState::kNormal);
  EXPECT_EQ(recorder_.Of(HostEventKind::kSystemCommand).size(), 1u);

  // Allowed: it stays minimised.
  recorder_.command_result = 0;
  w->windowHandle()->setWindowStates(Qt::WindowMinimized);
  Pump();
  EXPECT_EQ(HostWindowGetState(0), HostWindowState::kMinimized);
}

TEST_F(QtWindowHost, FixedAndResizableSizes) {
  QWidget* w = Open(0, kHostStyleFrame);
  EXPECT_EQ(w->minimumSize(), QSize(320, 240));
  EXPECT_EQ(w->maximumSize(), QSize(320, 240));
  HostWindowResize(0, 640, 480);
  EXPECT_EQ(w->size(), QSize(640, 480));
  EXPECT_FALSE(recorder_.Of(HostEventKind::kResize).empty());
  HostWindowSetStyle(0, kHostStyleFrame | kHostStyleResizable);
  EXPECT_EQ(w->size(), QSize(640, 480));  // the frame changes around the client area
  HostWindowSetSizeLimits(0, 100, 80, 1000, 800);
  EXPECT_EQ(w->minimumSize(), QSize(100, 80));
  EXPECT_EQ(w->maximumSize(), QSize(1000, 800));
  EXPECT_TRUE(HostWindowShown(0));  // a style change keeps it shown
}

TEST_F(QtWindowHost, DroppedFilesArriveWholeInShiftJis) {
  QWidget* w = Open(0);
  const std::string long_name = "/tmp/" + std::string(300, 'a') + ".txt";  // longer than 260 characters
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromUtf8("/tmp/セーブ data/ファイル.png")),
                QUrl(QStringLiteral("https://example.invalid/not-a-file")),
                QUrl::fromLocalFile(QString::fromStdString(long_name))});
  // As the window system delivers a drop: to the native window, an entry first.
  QDragEnterEvent enter(QPoint(12, 13), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->windowHandle(), &enter);
  QDropEvent drop(QPointF(12, 13), Qt::CopyAction, &data, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w->windowHandle(), &drop);
  auto drops = recorder_.Of(HostEventKind::kDropFiles);
  ASSERT_EQ(drops.size(), 1u);
  ASSERT_EQ(drops[0].files.size(), 2u);
  EXPECT_EQ(drops[0].files[0], Utf8ToCp932("/tmp/セーブ data/ファイル.png"));
  EXPECT_EQ(drops[0].files[1], long_name);
  EXPECT_EQ(drops[0].x, 12);
}

TEST_F(QtWindowHost, ShapesFromPictures) {
  // 4 x 3: the top row opaque black, the rest white; one black pixel with alpha 0 in the middle row.
  std::vector<uint8_t> px(4 * 3 * 4, 0xFF);
  for (int x = 0; x < 4; ++x) px[x * 4] = px[x * 4 + 1] = px[x * 4 + 2] = 0;
  uint8_t* mid = &px[(1 * 4 + 2) * 4];
  mid[0] = mid[1] = mid[2] = mid[3] = 0;
  std::vector<ShapeRun> runs;
  ASSERT_EQ(BuildShapeRuns(px.data(), 4, 3, &runs), 0);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].y, 1);
  EXPECT_EQ(runs[0].left, 0);
  EXPECT_EQ(runs[0].right, 2);
  EXPECT_EQ(runs[1].left, 3);
  EXPECT_EQ(runs[1].right, 4);
  EXPECT_EQ(runs[2].y, 2);

  QWidget* w = Open(0, 0, 4, 3);
  ASSERT_EQ(HostWindowSetShape(0, runs.data(), int32_t(runs.size())), 0);
  QRegion expected = QRegion(0, 1, 2, 1) + QRegion(3, 1, 1, 1) + QRegion(0, 2, 4, 1);
  EXPECT_EQ(w->mask(), expected);

  // A picture of alternating pixels needs too many runs: refused, the shape stays.
  const int32_t width = 2 * kShapeRunLimit;
  std::vector<uint8_t> stripes(size_t(width) * 4, 0);
  for (int32_t x = 0; x < width; x += 2) stripes[size_t(x) * 4] = 0xFF;
  std::vector<ShapeRun> many;
  EXPECT_EQ(BuildShapeRuns(stripes.data(), width, 1, &many), -1);
  std::vector<ShapeRun> limit(kShapeRunLimit);
  for (int32_t i = 0; i < kShapeRunLimit; ++i) limit[i] = {2 * i, 2 * i + 1, 0};
  EXPECT_EQ(HostWindowSetShape(0, limit.data(), kShapeRunLimit), -1);
  EXPECT_EQ(w->mask(), expected);
  // One run fewer is accepted.
  EXPECT_EQ(HostWindowSetShape(0, limit.data(), kShapeRunLimit - 1), 0);
  EXPECT_EQ(w->mask().rectCount(), kShapeRunLimit - 1);
  // Runs in any order are joined.
  const ShapeRun unordered[] = {{2, 4, 1}, {0, 3, 0}, {1, 3, 1}};
  ASSERT_EQ(HostWindowSetShape(0, unordered, 3), 0);
  EXPECT_EQ(w->mask(), QRegion(0, 0, 3, 1) + QRegion(1, 1, 3, 1));
  const ShapeRun bad[] = {{3, 2, 0}};
  EXPECT_EQ(HostWindowSetShape(0, bad, 1), -1);
  HostWindowClearShape(0);
  EXPECT_TRUE(w->mask().isEmpty());
}

TEST_F(QtWindowHost, CursorVisibilityAndPosition) {
  QWidget* w = Open(0);
  HostSetCursorVisible(false);
  EXPECT_FALSE(HostCursorVisible());
  EXPECT_EQ(w->cursor().shape(), Qt::BlankCursor);
  QWidget* other = Open(1);
  EXPECT_EQ(other->cursor().shape(), Qt::BlankCursor);  // new windows follow
  HostSetCursorVisible(true);
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);

  HostSetCursorPos(123, 45);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(HostCursorPos(&x, &y));
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 45);
  int32_t cx = 123, cy = 45;
  ASSERT_TRUE(HostScreenToClient(0, &cx, &cy));
  const QPoint expected = w->mapFromGlobal(QPoint(123, 45));
  EXPECT_EQ(cx, expected.x());
  EXPECT_EQ(cy, expected.y());
  EXPECT_FALSE(HostScreenToClient(3, &cx, &cy));
}

TEST_F(QtWindowHost, DisplayFacts) {
  DisplayRect area;
  ASSERT_TRUE(DisplayWorkArea(&area));
  EXPECT_GT(area.width, 0);
  EXPECT_GT(area.height, 0);
  const std::vector<DisplayRect> monitors = DisplayMonitors();
  ASSERT_FALSE(monitors.empty());
  EXPECT_EQ(DisplayMonitorNearest(-5000, -5000), 0);
  int32_t w = 0, h = 0;
  DesktopSize(&w, &h);
  EXPECT_EQ(w, monitors[0].width);
  EXPECT_EQ(h, monitors[0].height);
}

uint32_t Px(const std::vector<uint32_t>& p, int32_t width, int32_t x, int32_t y) { return p[size_t(y) * width + x]; }

TEST_F(QtWindowHost, PresentationCopiesAndStretches) {
  Open(0, 0, 8, 4);
  // A 4 x 2 picture whose pixels count up; the fourth byte is not shown.
  std::vector<uint32_t> pic(8);
  for (uint32_t i = 0; i < 8; ++i) pic[i] = 0x00010101u * (i + 1);
  ASSERT_EQ(PresentPicture(0, 2, 1, 4, 2, pic.data(), 4, 2, 0, 0, 4, 2), 0);
  std::vector<uint32_t> shown;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PresentSnapshot(0, &shown, &w, &h));
  ASSERT_EQ(w, 8);
  ASSERT_EQ(h, 4);
  EXPECT_EQ(Px(shown, w, 0, 0), 0xFF000000u);  // black around it
  EXPECT_EQ(Px(shown, w, 2, 1), 0xFF010101u);
  EXPECT_EQ(Px(shown, w, 5, 2), 0xFF080808u);
  EXPECT_EQ(Px(shown, w, 6, 1), 0xFF000000u);

  // Stretched 4 -> 8 columns and 2 -> 4 rows by nearest pixels: 0, 0, 1, 1, 2, 2, 3, 3.
  ASSERT_EQ(PresentPicture(0, 0, 0, 8, 4, pic.data(), 4, 2, 0, 0, 4, 2), 0);
  ASSERT_TRUE(PresentSnapshot(0, &shown, &w, &h));
  const uint32_t row0[8] = {1, 1, 2, 2, 3, 3, 4, 4};
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(Px(shown, w, x, 0), 0xFF000000u | (0x00010101u * row0[x])) << x;
    EXPECT_EQ(Px(shown, w, x, 3), 0xFF000000u | (0x00010101u * (row0[x] + 4))) << x;
  }
  // Shrunk 4 -> 3 columns: 0, 1, 2.
  PresentFill(0, 0, 0, 8, 4, 0);
  ASSERT_EQ(PresentPicture(0, 0, 0, 3, 1, pic.data(), 4, 2, 0, 0, 4, 1), 0);
  ASSERT_TRUE(PresentSnapshot(0, &shown, &w, &h));
  EXPECT_EQ(Px(shown, w, 0, 0), 0xFF010101u);
  EXPECT_EQ(Px(shown, w, 1, 0), 0xFF020202u);
  EXPECT_EQ(Px(shown, w, 2, 0), 0xFF030303u);
  EXPECT_EQ(Px(shown, w, 3, 0), 0xFF000000u);

  // Off the edges: only what lies inside the client area and the picture is drawn.
  PresentFill(0, 0, 0, 8, 4, 0x00123456);
  ASSERT_EQ(PresentPicture(0, -2, 3, 4, 2, pic.data(), 4, 2, 0, 0, 4, 2), 0);
  ASSERT_EQ(PresentPicture(0, 6, 0, 4, 2, pic.data(), 4, 2, 2, 1, 4, 2), 0);  // source runs out too
  ASSERT_TRUE(PresentSnapshot(0, &shown, &w, &h));
  EXPECT_EQ(Px(shown, w, 0, 3), 0xFF030303u);
  EXPECT_EQ(Px(shown, w, 1, 3), 0xFF040404u);
  EXPECT_EQ(Px(shown, w, 2, 3), 0xFF123456u);
  EXPECT_EQ(Px(shown, w, 6, 0), 0xFF070707u);
  EXPECT_EQ(Px(shown, w, 7, 0), 0xFF080808u);
  EXPECT_EQ(Px(shown, w, 6, 1), 0xFF123456u);  // source row 2 does not exist
  // Empty rectangles draw nothing and are no error.
  EXPECT_EQ(PresentPicture(0, 0, 0, 0, 4, pic.data(), 4, 2, 0, 0, 4, 2), 0);
  EXPECT_EQ(PresentPicture(0, 0, 0, 4, 4, nullptr, 4, 2, 0, 0, 4, 2), 0);
}

TEST_F(QtWindowHost, PresentationFromAnotherThreadReachesTheScreen) {
  QWidget* widget = Open(0, 0, 16, 16);
  std::vector<uint32_t> pic(16 * 16, 0x00FF8040u);
  std::thread frame([&] { PresentPicture(0, 0, 0, 16, 16, pic.data(), 16, 16, 0, 0, 16, 16); });
  frame.join();
  Pump();
  const QImage grabbed = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(grabbed.size(), QSize(16, 16));
  EXPECT_EQ(grabbed.pixel(8, 8), 0xFFFF8040u);
}

// In place the window paints the caller's pixels as they are when it paints (their fourth byte is
// not shown) and keeps a copy once they go; only the GUI thread may hand pixels over.
TEST_F(QtWindowHost, PresentationInPlacePaintsTheCallersPixelsUntilTheyGo) {
  QWidget* widget = Open(0, 0, 16, 16);
  std::vector<uint32_t> pic(8 * 4, 0x00FF8040u);
  ASSERT_EQ(PresentView(0, 4, 2, pic.data(), 8, 4, 0, 0, 8, 4), 0);
  Pump();
  auto grabbed = [&] { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  QImage g = grabbed();
  EXPECT_EQ(g.pixel(4, 2), 0xFFFF8040u);
  EXPECT_EQ(g.pixel(11, 5), 0xFFFF8040u);
  EXPECT_EQ(g.pixel(3, 2), 0xFF000000u);
  EXPECT_EQ(g.pixel(12, 6), 0xFF000000u);
  pic[0] = 0x00102030u;
  ASSERT_EQ(PresentView(0, 4, 2, pic.data(), 8, 4, 0, 0, 1, 1), 0);
  Pump();
  EXPECT_EQ(grabbed().pixel(4, 2), 0xFF102030u);
  std::vector<uint32_t> shown;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(PresentSnapshot(0, &shown, &w, &h));
  EXPECT_EQ(Px(shown, w, 4, 2), 0xFF102030u);
  PresentPixelsGone(pic.data());
  std::fill(pic.begin(), pic.end(), 0x00FFFFFFu);
  g = grabbed();
  EXPECT_EQ(g.pixel(4, 2), 0xFF102030u);
  EXPECT_EQ(g.pixel(5, 2), 0xFFFF8040u);
  int from_other_thread = 0;
  std::thread other([&] { from_other_thread = PresentView(0, 0, 0, pic.data(), 8, 4, 0, 0, 8, 4); });
  other.join();
  EXPECT_EQ(from_other_thread, -1);
  EXPECT_EQ(grabbed().pixel(4, 2), 0xFF102030u);
}

// Two places far apart change: the window repaints those two, not the rectangle around them (a
// pixel between them that changed unannounced is not painted into the window).
TEST_F(QtWindowHost, PresentationInPlaceRepaintsOnlyThePlacesNamed) {
  QWidget* widget = Open(0, 0, 64, 16);
  std::vector<uint32_t> pic(64 * 16, 0x00FF8040u);
  ASSERT_EQ(PresentView(0, 0, 0, pic.data(), 64, 16, 0, 0, 64, 16), 0);
  Pump();
  auto window_shows = [&](int x, int y) {
    // What the window system was given: the window's own picture, not a fresh paint.
    const QImage shot = widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return shot.pixel(x, y);
  };
  ASSERT_EQ(window_shows(30, 8), 0xFFFF8040u);
  pic[8 * 64 + 2] = pic[8 * 64 + 60] = 0x00102030u;
  pic[8 * 64 + 30] = 0x00405060u;
  ASSERT_EQ(PresentView(0, 0, 0, pic.data(), 64, 16, 0, 6, 4, 4), 0);
  ASSERT_EQ(PresentView(0, 0, 0, pic.data(), 64, 16, 58, 6, 4, 4), 0);
  Pump();
  EXPECT_EQ(window_shows(2, 8), 0xFF102030u);
  EXPECT_EQ(window_shows(60, 8), 0xFF102030u);
  EXPECT_EQ(window_shows(30, 8), 0xFFFF8040u);
  PresentPixelsGone(pic.data());
}

// A raster window whose store is a 32-bit RGB image takes the viewed rows through the row copier the
// engine installed; one that declines leaves them to the window, with the same picture.
TEST_F(QtWindowHost, ViewedRowsGoThroughTheInstalledCopier) {
  static int copies = 0;
  static bool decline = false;
  SetPresentRowCopier([](const PresentRowCopy* list, int32_t count) {
    ++copies;
    if (decline) return false;
    for (int32_t i = 0; i < count; ++i) {
      const PresentRowCopy& c = list[i];
      for (int32_t y = 0; y < c.rows; ++y)
        StreamPictureRow(c.dst + y * c.dst_stride, c.src + y * c.src_stride, c.bytes);
    }
    return true;
  });
  QWidget* widget = Open(0, 0, 32, 16);
  for (bool declines : {false, true}) {
    SCOPED_TRACE(declines);
    decline = declines;
    copies = 0;
    std::vector<uint32_t> pic(20 * 10, declines ? 0x00204060u : 0x00FF8040u);
    ASSERT_EQ(PresentView(0, 6, 3, pic.data(), 20, 10, 0, 0, 20, 10), 0);
    Pump();
    const QImage shot = widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(6, 3), declines ? 0xFF204060u : 0xFFFF8040u);
    EXPECT_EQ(shot.pixel(25, 12), declines ? 0xFF204060u : 0xFFFF8040u);
    EXPECT_EQ(shot.pixel(5, 3), 0xFF000000u);
    EXPECT_GT(copies, 0);
    PresentPixelsGone(pic.data());
  }
  SetPresentRowCopier(nullptr);
}

// A window that views the pixels repaints the places named at once, composing first: the rows the
// composition sends go straight into the store and are not copied again; what it leaves unsent the
// window copies itself; a pixel outside the places is not painted. A hidden window, or pixels the
// window does not view, are refused without composing.
TEST_F(QtWindowHost, ComposedRepaintShowsTheRowsAsTheyAreSent) {
  static int copies = 0;
  SetPresentRowCopier([](const PresentRowCopy*, int32_t) {
    ++copies;
    return false;
  });
  struct Composition {
    std::vector<uint32_t> pic;
    uint32_t colour;
    bool send_all;
    int calls = 0;
  };
  const PresentComposer compose = [](void* ctx, const PresentRowStream* stream) {
    Composition& c = *static_cast<Composition*>(ctx);
    ++c.calls;
    for (int32_t y = 6; y < 10; ++y) {
      for (int32_t x : {0, 1, 2, 3, 58, 59, 60, 61}) c.pic[size_t(y) * 64 + x] = c.colour;
    }
    c.pic[8 * 64 + 30] = 0x00405060u;  // changed, but not in a place named
    if (!stream) return false;
    stream->send(stream->ctx, 0, 6, 4, 10);
    if (c.send_all) stream->send(stream->ctx, 58, 6, 62, 10);
    return c.send_all;
  };
  QWidget* widget = Open(0, 0, 64, 16);
  auto window_shows = [&](int x, int y) {
    const QImage shot = widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    return shot.pixel(x, y);
  };
  const PresentSpan places[] = {{0, 6, 4, 10}, {58, 6, 62, 10}};
  for (bool send_all : {true, false}) {
    SCOPED_TRACE(send_all);
    Composition c{std::vector<uint32_t>(64 * 16, 0x00FF8040u), send_all ? 0x00102030u : 0x00203040u, send_all};
    ASSERT_EQ(PresentView(0, 0, 0, c.pic.data(), 64, 16, 0, 0, 64, 16), 0);
    Pump();
    copies = 0;
    ASSERT_EQ(PresentViewComposed(0, 0, 0, c.pic.data(), 64, 16, places, 2, compose, &c), 0);
    EXPECT_EQ(c.calls, 1);
    EXPECT_EQ(copies, send_all ? 0 : 1);
    EXPECT_EQ(window_shows(2, 8), 0xFF000000u | c.colour);
    EXPECT_EQ(window_shows(60, 8), 0xFF000000u | c.colour);
    EXPECT_EQ(window_shows(30, 8), 0xFFFF8040u);
    // Refused: other pixels, a window hidden.
    std::vector<uint32_t> other(64 * 16);
    EXPECT_EQ(PresentViewComposed(0, 0, 0, other.data(), 64, 16, places, 2, compose, &c), -1);
    HostWindowShow(0, false);
    Pump();
    EXPECT_EQ(PresentViewComposed(0, 0, 0, c.pic.data(), 64, 16, places, 2, compose, &c), -1);
    EXPECT_EQ(c.calls, 1);
    HostWindowShow(0, true);
    Pump();
    PresentPixelsGone(c.pic.data());
  }
  SetPresentRowCopier(nullptr);
}

TEST_F(QtWindowHost, CallsFromOtherThreadsRunOnTheGuiThread) {
  Open(0);
  std::atomic<bool> done{false};
  std::thread other([&] {
    HostWindowSetTitle(0, "from the frame thread");
    HostWindowResize(0, 200, 100);
    done = true;
  });
  while (!done) GuiPumpOnce();
  other.join();
  EXPECT_EQ(Widget(0)->windowTitle(), QStringLiteral("from the frame thread"));
  EXPECT_EQ(Widget(0)->size(), QSize(200, 100));
}

}  // namespace
