// Runs writer-made scripts that use the shell's commands against the fake windows: a main window of
// 64 x 48 with its root CG "W0", the menu tree "M0", and the shell's commands in the command table.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "e2e/vm_game_fixture.h"
#include "graphics/display_geometry.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_registry.h"
#include "platform/fake/fake_window_host.h"
#include "platform/window_host.h"
#include "shell/cg_cursor.h"
#include "shell/frame_pacing.h"
#include "shell/frame_step.h"
#include "shell/host_commands.h"
#include "shell/input_cursor.h"
#include "shell/input_state.h"
#include "shell/menu_items.h"
#include "shell/menu_sets.h"
#include "shell/shell_commands.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "shell/window_size.h"
#include "support/writer/cg_tree_fixture.h"
#include "support/writer/command_schema_shell.h"

class ShellCommandTest : public VmGameTest {
 protected:
  static constexpr int32_t kMainWidth = 64, kMainHeight = 48;

  void SetUp() override {
    VmGameTest::SetUp();
    InstallFakeWindowHost();
    InstallFakeDisplay();
    RegisterShellCommands();
    ResetTestCgTree(kMainWidth, kMainHeight);
    ASSERT_EQ(CreateMenuTree(), 0);
    ASSERT_EQ(CreateWindowRecords(), 0);
    DisplayGeometry.desktop_width = 1920;
    DisplayGeometry.desktop_height = 1080;
    DisplayGeometry.draw_width = kMainWidth;
    DisplayGeometry.draw_height = kMainHeight;
    WindowRecord* main = MainWindowRecord();
    main->logical_size.store({kMainWidth, kMainHeight});
    InitWindowRecord(main, "main");
    main->shown = 1;
    ASSERT_EQ(CreateGameWindow(main, "kx", main->title), 1);
    WindowRecordTable.slot_state[0].store(1);
    HostWindowShow(0, true);
    main->root_cg = AddTestCgFolder("W0", 0, kMainWidth, kMainHeight);
    CgRecordOf(main->root_cg)->window_mark = 1;
  }

  void TearDown() override {
    for (int i = 0; i < kWindowCount; ++i) HostWindowDestroy(i);
    ResetTrayIcon();
    DestroyAllMenuSets();
    FreeMenuTree();
    ResetWindowRecords();
    ClearTestCgTree();
    ResetCursorState();
    ResetInputState();
    ResetFrameClock();
    ResetFrameStep();
    ResetDisplayGeometry();
    RemoveFakeRegistry();
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
    VmGameTest::TearDown();
  }

  // Runs `body` as the game's start script with the declarations `decls`; the first error's code.
  int32_t Run(const std::function<void(kxw::ScriptWriter&)>& body, std::vector<kxw::VarDecl> decls = {}) {
    kxw::GameSpec game;
    game.decls = std::move(decls);
    return RunScript(game, "shell", body);
  }
};

using namespace kxw::kw;
namespace cmd = kxw::cmd;
