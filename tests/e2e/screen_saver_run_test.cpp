// A game built as a screen saver, headless: the about request is one notice line and exit 0, the
// password request ends at once, the preview has nothing to show into and ends, and the run request
// plays the game in a window of the desktop's size. The same copy without a preview is no screen
// saver: its about switch starts the game.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/shell_process.h"
#include "support/writer/appended_writer.h"
#include "support/writer/command_schema_cg.h"
#include "support/writer/game_writer.h"
#include "support/writer/image_bmp_builder.h"
#include "support/writer/pack_writer.h"

namespace {

using kxw::Bytecode;

constexpr uint16_t kWidthVar = 1000;
constexpr uint16_t kDesktopWidthVar = 0x50;

// Reads the main window's root CG width and ends; a width other than the desktop's jumps to a label
// that does not exist, which fails the run.
kxw::GameSpec DesktopSizedGame() {
  kxw::GameSpec g;
  g.config.width = 320;
  g.config.height = 200;
  g.decls.push_back({1, 0, kWidthVar, 1, {}, 0, 0.0, {}});
  g.decls.push_back({1, 0, kDesktopWidthVar, 1, {}, 0, 0.0, {}});
  kxw::ScriptWriter s(0, "saver.txt");
  s.Label("SYSTEM_START");
  s.Cmd(kxw::cmd::kCgGetInfo, {kxw::StrArg(kxw::kw::kInfoCgPath, ":W0/"), kxw::IntArg(kxw::kw::kInfoCgWidth, 1),
                               kxw::Arg(kxw::kw::kInfoCgResult, Bytecode().VarRef(kWidthVar))});
  s.If(Bytecode().Var(kWidthVar).Var(kDesktopWidthVar).Ne());
  s.JumpExpr(Bytecode().Str("NOT_THE_DESKTOP_SIZE"));
  s.EndIf();
  s.End();
  g.scripts.push_back(s);
  return g;
}

class ScreenSaverRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_saver_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A copy of the program with the game appended, and a preview picture when `preview`.
  std::string Copy(const std::string& name, bool preview) {
    const std::string dir = folder_ + "/" + name;
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(kxw::WriteGamePack(folder_ + "/" + name + ".kxp", DesktopSizedGame()));
    const std::string pack = kxe2e::ReadText(folder_ + "/" + name + ".kxp");
    kxw::AppendedOptions o;
    if (preview) {
      kxw::BmpFixture bmp;
      bmp.width = 4;
      bmp.height = 4;
      bmp.pixels.assign(16, 0xFF2060A0u);
      o.preview = kxw::BuildBmp(bmp);
    }
    const std::string program = dir + "/saver";
    EXPECT_TRUE(
        kxw::WriteProgramWithPack(kxe2e::KestrixBin(), program, std::vector<uint8_t>(pack.begin(), pack.end()), o));
    return program;
  }
  kxe2e::RunResult Run(const std::string& program, const std::vector<std::string>& args) {
    return kxe2e::Run(program, args, "", folder_ + "/run" + std::to_string(++runs_));
  }
  std::string folder_;
  int runs_ = 0;
};

TEST_F(ScreenSaverRunTest, TheCommandLineIsAnsweredOrTheGameRunsAtTheDesktopSize) {
  const std::string saver = Copy("saver", true);
  struct Case {
    std::vector<std::string> args;
    bool about;  // the about line is all it writes
  };
  const Case cases[] = {
      {{}, true},      {{"/c"}, true}, {{"-C"}, true}, {{"/a", "x"}, false}, {{"/p", "12345"}, false},
      {{"/s"}, false},  // the game: it ends by itself, having found the desktop's size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const kxe2e::RunResult r = Run(saver, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.about) {
      EXPECT_NE(r.err.find("Version 1.00"), std::string::npos) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
  // Without a preview the copy is no screen saver: "/c" is just an argument, and the game runs.
  const kxe2e::RunResult plain = Run(Copy("plain", false), {"/c"});
  EXPECT_EQ(plain.status, 1);                                 // at 320 wide, the window is not the desktop's size
  EXPECT_EQ(plain.err.rfind("108180:", 0), 0u) << plain.err;  // the label that is not there
}

}  // namespace
