// A game that uses the desktop side of the engine, run by the kestrix program without a display: a
// menu bar, a sub-window, registry reads, the frame rate, input switches, a cursor shape and a tray
// icon. What the scripts read is saved and checked here.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "e2e/save_entry_payload.h"
#include "e2e/shell_process.h"
#include "platform/fake/fake_notice.h"
#include "support/writer/bytecode.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/command_schema_shell.h"
#include "support/writer/game_writer.h"
#include "support/writer/registry_writer.h"
#include "support/writer/save_file_writer.h"

namespace {

using kxw::Arg;
using kxw::Bytecode;
using kxw::IntArg;
using kxw::StrArg;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

// The script's two arrays. Each is saved whole to its own entry, kAnswers to 1 and kRegistry to 2,
// and compared at the end.
constexpr uint16_t kAnswers = 1000, kRegistry = 1001;
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Kestrix\\Desk";

// Refers to element i of a script array. Passed as a result argument, it makes a command write its
// answer straight into that slot.
Bytecode E(uint16_t var, int64_t i) { return Bytecode().Elem(var, {Bytecode().Int(i)}); }

kxw::GameSpec DeskGame() {
  kxw::GameSpec g;
  kxw::VarDecl answers;
  answers.var = kAnswers;
  answers.type = 1;
  answers.dims = {8};
  kxw::VarDecl registry;
  registry.var = kRegistry;
  registry.type = 3;
  registry.dims = {3};
  // The start text differs from all three expected results, so an element that a registry read
  // left untouched cannot pass for the empty string expected of the missing name.
  registry.text = Bytecode().Str("unread");
  g.decls = {answers, registry};

  kxw::ScriptWriter s(0, "desk.txt");
  s.Label("SYSTEM_START");
  // The path places an item in the tree: "file/" is the parent, and "file/open" and the others sit
  // below it. Orders and ids differ where they are queried later, so a mixed-up answer shows.
  auto item = [&](const char* path, const char* text, int64_t order, int64_t id) {
    s.Cmd(cmd::kMenuItemSet, {StrArg(kw::kMenuPath, path), StrArg(kw::kMenuText, text), IntArg(kw::kMenuOrder, order),
                              IntArg(kw::kMenuId, id)});
  };
  item("file/", "File", 1, 0);
  item("file/open", "Open", 1, 11);
  item("file/sep", "", 2, 0);
  item("file/quit", "Quit", 3, 13);
  s.Cmd(cmd::kWindow, {StrArg(kw::kWinMenuBar, "file/")});
  // Each call asks one question, chosen by the query keyword, and stores the answer in its slot.
  // The three calls give 1 (exists), 13 (the id of Quit) and 2 (the order of the separator).
  auto menu_info = [&](int64_t slot, const char* path, uint8_t query) {
    s.Cmd(cmd::kMenuGetInfo,
          {Arg(kw::kMenuInfoResult, E(kAnswers, slot)), StrArg(kw::kMenuInfoPath, path), IntArg(query, 1)});
  };
  menu_info(0, "file/open", kw::kMenuInfoExists);
  menu_info(1, "file/quit", kw::kMenuInfoId);
  menu_info(2, "file/sep", kw::kMenuInfoOrder);
  // Width and height differ, so swapped answers would fail. The five queries below fill slots 3 to
  // 7 with 1, 100, 80, 100 and 1.
  s.Cmd(cmd::kWindow, {IntArg(kw::kWinNumber, 1), StrArg(kw::kWinTitle, "Tools"), IntArg(kw::kWinWidth, 100),
                       IntArg(kw::kWinHeight, 80), IntArg(kw::kWinX, 20), IntArg(kw::kWinY, 30)});
  auto window_info = [&](int64_t slot, uint8_t query) {
    s.Cmd(cmd::kWindowInfo,
          {IntArg(kw::kWinInfoNumber, 1), Arg(kw::kWinInfoResult, E(kAnswers, slot)), IntArg(query, 1)});
  };
  window_info(3, kw::kWinInfoExists);
  window_info(4, kw::kWinInfoLogicalWidth);
  window_info(5, kw::kWinInfoLogicalHeight);
  window_info(6, kw::kWinInfoClientWidth);
  window_info(7, kw::kWinInfoShown);
  // The null entry leaves the name argument out altogether, which reads the key's default value.
  // "Missing" is in no registry file, so its result must be empty.
  const char* names[] = {"Name", nullptr, "Missing"};
  for (int i = 0; i < 3; ++i) {
    std::vector<kxw::ArgSpec> args = {StrArg(kw::kRegKey, kKey), Arg(kw::kRegResult, E(kRegistry, i))};
    if (names[i]) args.push_back(StrArg(kw::kRegName, names[i]));
    s.Cmd(cmd::kRegistryRead, std::move(args));
  }
  s.Cmd(cmd::kFrameRate, {IntArg(kw::kFpsRate, 30)});
  s.Cmd(cmd::kInputSwitches,
        {IntArg(kw::kInputKeyboard, 1), IntArg(kw::kInputJoystick, 0), IntArg(kw::kInputMouse, 1)});
  s.Cmd(cmd::kCursor, {IntArg(kw::kCursorShape, 11)});
  s.Cmd(cmd::kTrayIcon, {IntArg(kw::kTrayOn, 1), StrArg(kw::kTrayTip, "Desk"), StrArg(kw::kTrayMenu, "file/")});
  // Keyword 0 counts frames, so the program runs two of them with the menu bar, second window,
  // cursor and tray icon in place before anything is saved.
  s.Cmd(cmd::kWait, {IntArg(0, 2)});
  // This save names no file and the next one names "desk", yet the test expects both entries in
  // the same savech/desk.sd.
  s.Cmd(cmd::kSaveDataSave, {IntArg(kw::kSaveEntry, 1), Arg(kw::kSaveVar, Bytecode().VarRef(kAnswers))});
  s.Cmd(cmd::kSaveDataSave,
        {StrArg(kw::kSaveFile, "desk"), IntArg(kw::kSaveEntry, 2), Arg(kw::kSaveVar, Bytecode().VarRef(kRegistry))});
  s.End();
  g.scripts.push_back(s);
  return g;
}

TEST(ShellMenusWindowsTest, DeskGameRunsHeadlessAndSavesWhatItRead) {
  // mkdtemp writes the unique name over the X characters, so this must be a writable array and not
  // a string literal.
  char pattern[] = "/tmp/kx_desk_e2e_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  ASSERT_TRUE(kxw::WriteGamePack(folder + "/data.kxp", DeskGame()));
  using kxw::RegistryValueSpec;
  // The value with the empty name is the key's default, which the script reads by giving no name.
  const std::string reg = kxw::RegistryFileText({{RegistryValueSpec::kText, kKey, "Name", "Kestrix", 0, {}},
                                                 {RegistryValueSpec::kText, kKey, "", "(default)", 0, {}}});
  ASSERT_TRUE(kxw::WriteBytesToFile(folder + "/kxreg.reg", std::vector<uint8_t>(reg.begin(), reg.end())));

  // Must come before Run: the child gets a copy of this process's environment, taken when it
  // starts.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const kxe2e::RunResult r = kxe2e::Run(kxe2e::KestrixBin(), {}, folder, folder + "/run");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  InstallFakeNotices();
  const std::vector<uint8_t> file = kxw::ReadBytesFromFile(folder + "/savech/desk.sd");
  ASSERT_FALSE(file.empty());
  // Slots in order: open exists, id of Quit, order of the separator, then window 1 exists, its
  // logical width and height, its client width, and shown.
  EXPECT_EQ(kxe2e::SaveEntryPayload(file, 1), kxw::SaveIntPayload({8}, {1, 13, 2, 1, 100, 80, 100, 1}));
  EXPECT_EQ(kxe2e::SaveEntryPayload(file, 2), kxw::SaveStringPayload({3}, {"Kestrix", "(default)", ""}));
  RemoveFakeNotices();
  std::filesystem::remove_all(folder);
}

}  // namespace
