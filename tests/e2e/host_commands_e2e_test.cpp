// The host-service commands in the kestrix program, without a display: a packed game reads a list
// file, uses the clipboard, asks a question, saves a CG as a picture, makes folders and copies, and
// cannot write outside its folders; a loose game runs through the pass-through compiler from a
// separate project folder and keeps its save data there.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/save_entry_payload.h"
#include "e2e/shell_process.h"
#include "graphics/cg_record.h"
#include "image/png_decoder.h"
#include "platform/fake/fake_notice.h"
#include "support/writer/command_schema_cg.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/game_writer.h"
#include "support/writer/image_bmp_builder.h"
#include "support/writer/pack_writer.h"
#include "support/writer/save_file_writer.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::Arg;
using kxw::Bytecode;
using kxw::IntArg;
using kxw::StrArg;

constexpr uint16_t kList = 1000, kCount = 1001, kClip = 1002, kAnswer = 1003;

kxw::VarDecl Decl(uint16_t id, uint8_t type, std::vector<uint32_t> dims = {}) {
  kxw::VarDecl d;
  d.var = id;
  d.type = type;
  d.dims = std::move(dims);
  if (type == 3) d.text = Bytecode().Str("");
  return d;
}

std::vector<uint8_t> Picture() {
  kxw::BmpFixture f;
  f.width = 5;
  f.height = 3;
  for (int i = 0; i < 15; ++i) f.pixels.push_back(0x102030u + static_cast<uint32_t>(i) * 0x010101u);
  return kxw::BuildBmp(f);
}

kxw::GameSpec HostGame() {
  kxw::GameSpec g;
  g.config.width = 160;
  g.config.height = 120;
  g.decls = {Decl(kList, 3, {8}), Decl(kCount, 1), Decl(kClip, 3), Decl(kAnswer, 1)};
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kTextFileRead, {StrArg(kw::kTextFile, "data/list.csv"), Arg(kw::kTextArray, Bytecode().VarRef(kList))});
  s.Cmd(cmd::kTextFileCount, {StrArg(kw::kTextFile, "data\\LIST.csv"), IntArg(kw::kTextArray, 1),
                              Arg(kw::kTextCountInto, Bytecode().VarRef(kCount))});
  s.Cmd(cmd::kClipboardSet, {IntArg(kw::kClipSwitch, 1), StrArg(kw::kClipText, "clip\r\nboard")});
  s.Cmd(cmd::kClipboardGet, {IntArg(kw::kClipSwitch, 1), Arg(kw::kClipText, Bytecode().VarRef(kClip))});
  s.Cmd(cmd::kMessageBox, {StrArg(kw::kBoxCaption, "Q"), StrArg(kw::kBoxText, "Go on?"), IntArg(kw::kBoxYesNo, 1),
                           Arg(kw::kBoxAnswerInto, Bytecode().VarRef(kAnswer))});
  s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "pic"), StrArg(kw::kCgFile, "pic"), IntArg(kw::kCgOrder, 1)});
  s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "Shot"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFilePng, 1)});
  s.Cmd(cmd::kFile, {StrArg(kw::kFileFolder, "a\\b\\c"), IntArg(kw::kFileMakeFolder, 1)});
  s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "shot.png"), StrArg(kw::kFileB, "a/b/c/shot.png"), IntArg(kw::kFileCopy, 1)});
  s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "shot.png"), StrArg(kw::kFileB, "..\\escape"), IntArg(kw::kFileCopy, 1)});
  s.Cmd(cmd::kSaveDataSave,
        {StrArg(kw::kSaveFile, "answers"), IntArg(kw::kSaveEntry, 1), Arg(kw::kSaveVar, Bytecode().VarRef(kAnswer))});
  s.Cmd(cmd::kSaveDataSave,
        {StrArg(kw::kSaveFile, "answers"), IntArg(kw::kSaveEntry, 2), Arg(kw::kSaveVar, Bytecode().VarRef(kCount))});
  s.Cmd(cmd::kSaveDataSave,
        {StrArg(kw::kSaveFile, "answers"), IntArg(kw::kSaveEntry, 3), Arg(kw::kSaveVar, Bytecode().VarRef(kClip))});
  s.End();
  g.scripts.push_back(s);
  return g;
}

class HostCommandsE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kx_host_e2e_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // The user's folders of the run lie in the test's folder too.
    setenv("XDG_DATA_HOME", (folder_ + "/xdg/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_ + "/xdg/config").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("KESTRIX_PROJECT_DIR");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Dir(const std::string& name) {
    const std::string d = folder_ + "/" + name;
    std::filesystem::create_directories(d);
    return d;
  }
  kxe2e::RunResult Run(const std::string& game_dir) {
    return kxe2e::Run(kxe2e::KestrixBin(), {}, game_dir, folder_ + "/run" + std::to_string(++runs_));
  }
  std::string folder_;
  int runs_ = 0;
};

TEST_F(HostCommandsE2eTest, PackedGameUsesTheHostServicesInsideItsFolder) {
  const std::string game = Dir("game");
  std::vector<kxw::PackEntrySpec> entries;
  for (const kxw::GameFile& f : kxw::GameFiles(HostGame())) entries.push_back({f.first, f.second, true});
  const std::string csv = "a,b\r\nc";
  entries.push_back({"data\\list.csv", std::vector<uint8_t>(csv.begin(), csv.end()), true});
  entries.push_back({"pic.bmp", Picture(), false, true, 1});  // type 1: BMP
  ASSERT_TRUE(kxw::WritePackFile(game + "/data.kxp", kxw::BuildPack(entries)));

  const kxe2e::RunResult r = Run(game);
  EXPECT_EQ(r.status, 0) << r.err;
  // Headless, the question is answered with its default button on stderr.
  EXPECT_NE(r.err.find("Q: Go on? [Yes]"), std::string::npos) << r.err;

  std::string decoded = kxe2e::ReadText(game + "/shot.png");
  CgRecord shot{};
  ASSERT_EQ(DecodePng(reinterpret_cast<const uint8_t*>(decoded.data()), decoded.size(), &shot, "shot"), 0);
  EXPECT_EQ(shot.width, 5);
  EXPECT_EQ(shot.height, 3);
  // Top-left pixel: 0x102030 as B, G, R, A.
  EXPECT_EQ(shot.pixels[0], 0x30);
  EXPECT_EQ(shot.pixels[1], 0x20);
  EXPECT_EQ(shot.pixels[2], 0x10);
  FreeCgPixels(shot.pixels);
  EXPECT_EQ(kxe2e::ReadText(game + "/a/b/c/shot.png"), decoded);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/escape"));
  // What the game read back: the box's answer, the count, the clipboard's text.
  InstallFakeNotices();
  const std::vector<uint8_t> answers = kxw::ReadBytesFromFile(game + "/savech/answers.sd");
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(kxe2e::SaveEntryPayload(answers, 1), kxw::SaveIntPayload({}, {1}));               // Yes
  EXPECT_EQ(kxe2e::SaveEntryPayload(answers, 2), kxw::SaveIntPayload({}, {3}));               // fields of every line
  EXPECT_EQ(kxe2e::SaveEntryPayload(answers, 3), kxw::SaveStringPayload({}, {"clipboard"}));  // no control bytes
  RemoveFakeNotices();
  // Nothing else appeared beside the game folder: only the game, the user's folders and the logs.
  for (const auto& e : std::filesystem::directory_iterator(folder_)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "game" || name == "xdg" || name.rfind("run", 0) == 0) << name;
  }
}

TEST_F(HostCommandsE2eTest, LooseGameRunsThroughThePassThroughCompilerFromItsProject) {
  const std::string game = Dir("engine_side");
  const std::string project = Dir("project");
  kxw::GameSpec g;
  g.decls = {Decl(kAnswer, 1)};
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kMessageBox, {StrArg(kw::kBoxText, "ok?"), Arg(kw::kBoxAnswerInto, Bytecode().VarRef(kAnswer))});
  s.Cmd(cmd::kSaveDataSave,
        {StrArg(kw::kSaveFile, "slot"), IntArg(kw::kSaveEntry, 1), Arg(kw::kSaveVar, Bytecode().VarRef(kAnswer))});
  s.End();
  g.scripts.push_back(s);
  ASSERT_TRUE(kxw::WriteGameFolder(project, g));
  setenv("KESTRIX_PROJECT_DIR", project.c_str(), 1);

  const kxe2e::RunResult r = Run(game);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(project + "/savech/slot.sd"));
  EXPECT_FALSE(std::filesystem::exists(game + "/savech"));
}

// Two loose games of one user start at once; each game's compiler waits a little before it hands the
// files over, so both links are open together. Each engine gets its own game's files and keeps its
// save data in its own folder.
TEST_F(HostCommandsE2eTest, TwoEnginesLinkToTheirCompilersAtOnce) {
  const std::string pass_through = std::filesystem::path(kxe2e::KestrixBin()).parent_path().string() + "/kxcom";
  std::vector<std::string> games;
  std::vector<kxe2e::Child> children;
  for (int i = 1; i <= 2; ++i) {
    const std::string game = Dir("game" + std::to_string(i));
    kxw::GameSpec g;
    g.decls = {Decl(kAnswer, 1)};
    kxw::ScriptWriter s(0, "main.txt");
    s.Label("SYSTEM_START");
    s.Cmd(cmd::kSaveDataSave, {StrArg(kw::kSaveFile, "slot" + std::to_string(i)), IntArg(kw::kSaveEntry, 1),
                               Arg(kw::kSaveVar, Bytecode().VarRef(kAnswer))});
    s.End();
    g.scripts.push_back(s);
    ASSERT_TRUE(kxw::WriteGameFolder(game, g));
    const std::string compiler = Dir("game" + std::to_string(i) + "/system/KXCom") + "/kxcom";
    { std::ofstream(compiler) << "#!/bin/sh\nsleep 0.5\nexec \"" << pass_through << "\" \"$@\"\n"; }
    std::filesystem::permissions(compiler, std::filesystem::perms::owner_all);
    games.push_back(game);
    children.push_back(kxe2e::Start(kxe2e::KestrixBin(), {}, game, folder_ + "/both" + std::to_string(i)));
  }
  for (int i = 0; i < 2; ++i) {
    const kxe2e::RunResult r = kxe2e::Wait(&children[i]);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string mine = "/savech/slot" + std::to_string(i + 1) + ".sd";
    const std::string theirs = "/savech/slot" + std::to_string(2 - i) + ".sd";
    EXPECT_TRUE(std::filesystem::exists(games[i] + mine)) << games[i];
    EXPECT_FALSE(std::filesystem::exists(games[i] + theirs)) << games[i];
  }
}

TEST_F(HostCommandsE2eTest, WithoutACompilerTheLicenceNoticeEndsTheRun) {
  // A copy of the engine with no pass-through compiler beside it, on a game without its own.
  const std::string bin = Dir("bin") + "/kestrix";
  std::filesystem::copy_file(kxe2e::KestrixBin(), bin);
  const std::string game = Dir("loose");
  kxw::GameSpec g;
  kxw::ScriptWriter s(0, "main.txt");
  s.Label("SYSTEM_START");
  s.End();
  g.scripts.push_back(s);
  ASSERT_TRUE(kxw::WriteGameFolder(game, g));
  const kxe2e::RunResult r = kxe2e::Run(bin, {}, game, folder_ + "/none");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("100000:", 0), 0u) << r.err;
}

}  // namespace
