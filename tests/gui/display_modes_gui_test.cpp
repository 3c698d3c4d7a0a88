// Display modes and the screen-saver preview on a real X server: an Xvfb of its own with a 1920x1080
// screen, where a 1280x720 mode is added. Full screen with the search on switches the CRTC to it and
// leaving puts 1920x1080 back, in the engine and in a whole game run by the kestrix program, which
// also gives the desktop mode back when it is ended by a termination or a fatal signal; the preview
// shows its picture at the top left of a test window and ends when that window is destroyed.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "e2e/save_entry_payload.h"
#include "e2e/shell_process.h"
#include "graphics/cpu_present.h"
#include "graphics/display_geometry.h"
#include "platform/display.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_notice.h"
#include "platform/gui_pump.h"
#include "platform/host_facts.h"
#include "platform/screen_saver_preview.h"
#include "platform/window_host.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/full_screen.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_records.h"
#include "shell/window_size.h"
#include "support/writer/bytecode.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/command_schema_shell.h"
#include "support/writer/game_writer.h"
#include "support/writer/save_file_writer.h"

#include "gui/main_window_on_desktop.h"

// Last: Xlib defines names (None, Bool, Status) that the headers above use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include "gui/own_xvfb.h"

namespace {

gui_test::OwnXvfb g_xvfb;
Display* g_x = nullptr;

bool StartServer() {
  const bool started = gui_test::StartOwnXvfb("1920x1080x24", &g_xvfb);
  g_x = g_xvfb.x;
  return started;
}

void StopServer() {
  gui_test::StopOwnXvfb(&g_xvfb);
  g_x = nullptr;
}

std::pair<int, int> CrtcSize() { return gui_test::CrtcSize(g_x); }

// Adds a 1280x720 mode to the first connected output, as a monitor would offer it.
void Add720Mode() {
  XRRScreenResources* res = XRRGetScreenResourcesCurrent(g_x, DefaultRootWindow(g_x));
  gui_test::AddOutputMode(g_x, res, {1280, 720, 74250000, 1390, 1430, 1650, 725, 730, 750});
  XSync(g_x, False);
  XRRFreeScreenResources(res);
}

using gui_test::PumpFor;

class DisplayModesOnXvfb : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!StartServer()) {
      StopServer();
      return;
    }
    ASSERT_TRUE(GuiStart("display_modes_gui_test"));
    ASSERT_FALSE(GuiHeadless());
    Add720Mode();
  }
  static void TearDownTestSuite() {
    GuiStop();
    StopServer();
  }
  void SetUp() override {
    if (!g_x) GTEST_SKIP() << "Xvfb cannot be started";
  }
};

TEST_F(DisplayModesOnXvfb, FullScreenTakesTheAdded720ModeAndLeavingPutsTheDesktopModeBack) {
  ASSERT_EQ(CrtcSize(), std::make_pair(1920, 1080));
  ASSERT_TRUE(gui_test::OpenMainWindowOnDesktop(1920, 1080, 1280, 720, "modes"));

  bool has720 = false;
  for (const DisplayMode& m : DisplayModesOf(DisplayMonitors().at(0))) has720 |= m.width == 1280 && m.height == 720;
  EXPECT_TRUE(has720);

  ASSERT_EQ(SetFullScreen(true), 1);
  EXPECT_EQ(CrtcSize(), std::make_pair(1280, 720));
  EXPECT_EQ(DisplayGeometry.output_width, 1280);
  EXPECT_EQ(DisplayGeometry.output_height, 720);
  PumpFor(300);
  HostWindowGeometry g;
  ASSERT_TRUE(HostWindowGetGeometry(0, &g));
  EXPECT_EQ(g.client_x, 0);
  EXPECT_EQ(g.client_y, 0);
  EXPECT_EQ(g.client_width, 1280);
  EXPECT_EQ(g.client_height, 720);

  ASSERT_EQ(SetFullScreen(false), 1);
  EXPECT_EQ(CrtcSize(), std::make_pair(1920, 1080));
  PumpFor(100);

  // A change left in place is undone when the window system ends, as at shutdown.
  ASSERT_EQ(DisplaySetMode(DisplayMonitors().at(0), {1280, 720, 32}), kDisplayModeApplied);
  EXPECT_EQ(CrtcSize(), std::make_pair(1280, 720));
  HostWindowDestroy(0);
  ResetWindowRecords();
  std::free(ScreenBuffer.pixels);
  ScreenBuffer = {};
  ResetFullScreen();
  ResetWindowSizeState();
  GuiStop();
  EXPECT_EQ(CrtcSize(), std::make_pair(1920, 1080));
  ASSERT_TRUE(GuiStart("display_modes_gui_test"));
}

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::Bytecode;

constexpr uint16_t kAnswers = 1000, kLeave = 1001;

// A 1280x720 game that goes full screen, saves its window's answers (full screen, client width and
// height) as entry 1, waits until a file "leave" appears, leaves full screen and saves the full-screen
// answer again as entry 2.
kxw::GameSpec FullScreenGame() {
  kxw::GameSpec g;
  g.config.width = 1280;
  g.config.height = 720;
  kxw::VarDecl answers;
  answers.var = kAnswers;
  answers.type = 1;
  answers.dims = {4};
  kxw::VarDecl leave;
  leave.var = kLeave;
  leave.type = 1;
  g.decls = {answers, leave};
  kxw::ScriptWriter s(0, "modes.txt");
  s.Label("SYSTEM_START");
  auto info = [&](int64_t slot, uint8_t query) {
    s.Cmd(cmd::kWindowInfo,
          {kxw::Arg(kw::kWinInfoResult, Bytecode().Elem(kAnswers, {Bytecode().Int(slot)})), kxw::IntArg(query, 1)});
  };
  auto save = [&](int64_t entry) {
    s.Cmd(cmd::kSaveDataSave, {kxw::StrArg(kw::kSaveFile, "modes"), kxw::IntArg(kw::kSaveEntry, entry),
                               kxw::Arg(kw::kSaveVar, Bytecode().VarRef(kAnswers))});
  };
  s.Cmd(cmd::kWindow, {kxw::IntArg(kw::kWinFullScreen, 1)});
  s.Cmd(cmd::kWait, {kxw::IntArg(0, 2)});
  info(0, kw::kWinInfoFullScreen);
  info(1, kw::kWinInfoClientWidth);
  info(2, kw::kWinInfoClientHeight);
  save(1);
  s.Loop(Bytecode().Int(-1));
  s.Cmd(cmd::kFileQuery, {kxw::StrArg(kw::kQueryFile, "leave"), kxw::IntArg(kw::kQueryExists, 1),
                          kxw::Arg(kw::kQueryInto, Bytecode().VarRef(kLeave))});
  s.If(Bytecode().Var(kLeave).Int(0).Ne());
  s.Break();
  s.EndIf();
  s.Cmd(cmd::kWait, {kxw::IntArg(0, 1)});
  s.EndLoop();
  s.Cmd(cmd::kWindow, {kxw::IntArg(kw::kWinFullScreen, 0)});
  info(3, kw::kWinInfoFullScreen);
  save(2);
  s.End();
  g.scripts.push_back(s);
  return g;
}

// The saved entry, read without boxes (a file still being written reads as nothing).
std::vector<uint8_t> SavedEntry(const std::string& file, uint32_t entry) {
  InstallFakeNotices();
  const std::vector<uint8_t> payload = kxe2e::SaveEntryPayload(kxw::ReadBytesFromFile(file), entry);
  RemoveFakeNotices();
  return payload;
}

bool Alive(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A monitor at a place no CRTC shows keeps the one mode it has, so full screen is borderless on it.
TEST_F(DisplayModesOnXvfb, AMonitorWithoutACrtcHasOnlyItsCurrentMode) {
  HostDesktop desktop = {};
  HostDesktopGeometry(&desktop);
  const DisplayRect elsewhere = {5000, 0, 800, 600};
  const std::vector<DisplayMode> modes = DisplayModesOf(elsewhere);
  ASSERT_EQ(modes.size(), 1u);
  EXPECT_EQ(modes[0].width, 800);
  EXPECT_EQ(modes[0].height, 600);
  EXPECT_EQ(modes[0].depth, desktop.depth);
  EXPECT_EQ(DisplaySetMode(elsewhere, modes[0]), kDisplayModeApplied);
  EXPECT_EQ(DisplaySetMode(elsewhere, {1280, 720, desktop.depth}), kDisplayModeMissing);
  EXPECT_EQ(CrtcSize(), std::make_pair(1920, 1080));
}

TEST_F(DisplayModesOnXvfb, AGameInFullScreenTakesThe720ModeAndEveryWayOutGivesTheDesktopModeBack) {
  enum Ending { kLeaves, kTerminated, kCrashes };
  for (const Ending ending : {kLeaves, kTerminated, kCrashes}) {
    SCOPED_TRACE(ending);
    ASSERT_EQ(CrtcSize(), std::make_pair(1920, 1080));
    char pattern[] = "/tmp/kx_modes_gui_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_TRUE(kxw::WriteGamePack(folder + "/data.kxp", FullScreenGame()));
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    kxe2e::Child game = kxe2e::Start(kxe2e::KestrixBin(), {}, folder, folder + "/run");
    ASSERT_GT(game.pid, 0);
    const std::string save_file = folder + "/savech/modes.sd";
    const std::vector<uint8_t> in_full_screen = kxw::SaveIntPayload({4}, {1, 1280, 720, 0});
    const bool entered = WaitUntil([&] {
      return !Alive(game.pid) ||
             (CrtcSize() == std::make_pair(1280, 720) && SavedEntry(save_file, 1) == in_full_screen);
    });
    EXPECT_TRUE(entered);
    EXPECT_EQ(CrtcSize(), std::make_pair(1280, 720));
    EXPECT_EQ(SavedEntry(save_file, 1), in_full_screen);

    if (ending == kLeaves) std::ofstream(folder + "/leave") << "now";
    if (ending == kTerminated) kill(game.pid, SIGTERM);
    if (ending == kCrashes) kill(game.pid, SIGSEGV);
    const kxe2e::RunResult r = kxe2e::Wait(&game, 60);
    EXPECT_NE(r.status, -1);
    if (ending == kLeaves) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(SavedEntry(save_file, 2), kxw::SaveIntPayload({4}, {1, 1280, 720, 0}));
    }
    if (ending == kCrashes) { EXPECT_NE(r.status, 0); }
    EXPECT_EQ(CrtcSize(), std::make_pair(1920, 1080)) << r.err;
    std::filesystem::remove_all(folder);
  }
}

TEST_F(DisplayModesOnXvfb, ThePreviewShowsItsPictureInTheParentUntilTheParentGoes) {
  // A 4x3 picture of one colour a pixel.
  std::vector<uint8_t> bgra;
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) bgra.insert(bgra.end(), {uint8_t(40 * x), uint8_t(60 * y), 200, 255});
  }
  const PreviewPicture picture = {4, 3, bgra.data()};
  auto* parent = new QWidget;
  parent->setGeometry(100, 100, 160, 120);
  parent->show();
  PumpFor(200);
  const uint64_t id = parent->winId();
  QImage seen;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [&] {
    seen = QGuiApplication::primaryScreen()->grabWindow(id).toImage();
    delete parent;  // the desktop's dialog closes: the preview ends
    parent = nullptr;
    timer->stop();
  });
  timer->start(500);
  EXPECT_EQ(RunScreenSaverPreview(id, &picture), 0);
  delete timer;
  ASSERT_FALSE(seen.isNull());
  ASSERT_GE(seen.width(), 10);
  EXPECT_EQ(seen.pixel(0, 0), qRgb(200, 0, 0));
  EXPECT_EQ(seen.pixel(3, 2), qRgb(200, 120, 120));
  EXPECT_EQ(seen.pixel(8, 8), qRgb(0, 0, 0));
  EXPECT_EQ(seen.pixel(seen.width() - 1, seen.height() - 1), qRgb(0, 0, 0));

  // A parent that is no window: nothing to show into.
  EXPECT_EQ(RunScreenSaverPreview(0x7FFFFF0, &picture), 1);
}

TEST_F(DisplayModesOnXvfb, OtherProgramsWindowsListedByTheWindowManagerGetTheirPlaceBack) {
  const Window root = DefaultRootWindow(g_x);
  Window other = XCreateSimpleWindow(g_x, root, 300, 200, 120, 80, 0, 0, 0);
  Window untitled = XCreateSimpleWindow(g_x, root, 10, 20, 50, 50, 0, 0, 0);
  XStoreName(g_x, other, "editor");
  XMapWindow(g_x, other);
  XMapWindow(g_x, untitled);
  Window list[] = {other, untitled};
  XChangeProperty(g_x, root, XInternAtom(g_x, "_NET_CLIENT_LIST", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(list), 2);
  XSync(g_x, False);
  SaveWindowPlacements();
  XMoveResizeWindow(g_x, other, 0, 0, 640, 480);
  XMoveWindow(g_x, untitled, 400, 400);
  XSync(g_x, False);
  RestoreWindowPlacements();
  auto place = [](Window w) {
    XWindowAttributes a;
    XSync(g_x, False);
    XGetWindowAttributes(g_x, w, &a);
    return std::vector<int>{a.x, a.y, a.width, a.height};
  };
  EXPECT_EQ(place(other), (std::vector<int>{300, 200, 120, 80}));
  EXPECT_EQ(place(untitled), (std::vector<int>{400, 400, 50, 50}));  // no title: not kept
  XDeleteProperty(g_x, root, XInternAtom(g_x, "_NET_CLIENT_LIST", False));
  XDestroyWindow(g_x, other);
  XDestroyWindow(g_x, untitled);
  XSync(g_x, False);
}

}  // namespace
