// A start-up that fails ends the window system as the main loop's end does: no application and no
// window is left behind, whether it failed before the main window existed or after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/gui_pump.h"
#include "platform/window_host.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "shell/engine_paths.h"
#include "shell/main_loop.h"
#include "shell/message_pump.h"
#include "shell/process_flags.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_records.h"
#include "support/test_folder.h"
#include "support/writer/game_writer.h"
#include "support/writer/pack_writer.h"

namespace {

class StartupFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MakeTestFolder("kx_failed_start_", &folder_, &old_cwd_)); }
  void TearDown() override { RemoveTestFolder(folder_, old_cwd_); }
  static void ResetEngine() {
    ResetStartup();
    ResetWindowRecords();
    ResetMessagePump();
    ResetProcessFlags();
    ResetUserSettings();
    ResetEnginePaths();
    ResetErrorReporting();
    StopFlag.store(0);
  }
  std::string folder_, old_cwd_;
};

TEST_F(StartupFailureTest, TheWindowSystemIsEndedInOrder) {
  // A script without the start label: start-up fails after the main window was made.
  kxw::GameSpec no_start;
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("ELSEWHERE");
  s.End();
  no_start.scripts.push_back(s);
  struct Case {
    const char* what;
    bool pack;
    bool window_made;
  };
  const Case cases[] = {{"no game at all", false, false}, {"no start label", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string game = folder_ + "/" + (c.pack ? "nostart" : "empty");
    std::filesystem::create_directories(game);
    if (c.pack) { ASSERT_TRUE(kxw::WriteGamePack(game + "/data.kxp", no_start)); }
    ASSERT_EQ(InitPaths(game + "/kx", game.c_str()), 0);
    std::filesystem::current_path(game);
    char name[] = "kx";
    char* argv[] = {name, nullptr};
    bool switch_ended = false;
    EXPECT_NE(RunEngine(1, argv, &switch_ended), 0);
    EXPECT_FALSE(switch_ended);
    EXPECT_FALSE(GuiRunning());
    EXPECT_FALSE(HostWindowExists(0));
    WindowRecord* main = MainWindowRecord();
    EXPECT_EQ(main != nullptr && main->root_cg != nullptr, c.window_made);
    for (WindowRecord* r : WindowRecordTable.records) {
      if (r) { EXPECT_EQ(r->window_handle.load(), nullptr); }
    }
    std::filesystem::current_path(old_cwd_);
    ResetEngine();
  }
}

}  // namespace
