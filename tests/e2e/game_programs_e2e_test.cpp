// What runs is chosen by the player or the engine, never by a game's files: the kestrix program on
// crafted games, with the player's home and XDG folders in a test folder and a recording desktop
// opener first on PATH. Each hostile game does one thing that once ran code or reached outside; the
// test checks that nothing ran, nothing outside changed and nothing outside was read. The honest
// game still starts its tool, opens its documents and is compiled by its own compiler.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/scratch_home_fixture.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/command_schema_shell.h"
#include "support/writer/game_writer.h"
#include "support/writer/image_png_builder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxe2e::Engine;
using kxe2e::kNumberVar;
using kxe2e::kSecret;
using kxe2e::kTextsVar;
using kxw::Arg;
using kxw::Bytecode;
using kxw::IntArg;
using kxw::StrArg;

using GameProgramsE2eTest = kxe2e::ScratchHomeTest;

void Open(kxw::ScriptWriter& s, const std::string& what, const std::string& params = "") {
  s.Cmd(cmd::kFile, {StrArg(kw::kFileA, what), StrArg(kw::kFileParams, params), IntArg(kw::kFileOpenWait, 1)});
}

void Copy(kxw::ScriptWriter& s, const std::string& from, const std::string& to) {
  s.Cmd(cmd::kFile, {StrArg(kw::kFileA, from), StrArg(kw::kFileB, to), IntArg(kw::kFileCopy, 1)});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// Files named pwned-* in `folder`: what a started program leaves.
std::vector<std::string> Pwned(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("pwned", 0) == 0) found.push_back(e.path().string());
  }
  return found;
}

// Every regular file under `root` by its path, with a digest of its content (a failure prints short).
std::vector<std::pair<std::string, size_t>> Digests(const std::string& root) {
  std::vector<std::pair<std::string, size_t>> digests;
  for (const auto& [path, content] : kxe2e::FilesUnder(root)) {
    digests.push_back({path, std::hash<std::string>()(content)});
  }
  return digests;
}

// A game may start its own executables only: not a link to the system's shell, not the engine's own
// program (which would start the settings tool of the game's choice), not a program of the engine's
// folder; its compiler runs only when it is an executable of its own. The player's /kxcfg starts the
// settings tool beside the engine.
TEST_F(GameProgramsE2eTest, AGameStartsNoProgramButItsOwnExecutables) {
  // The engine installed in a folder of its own, with its settings tool and another program beside it.
  const std::string prog = folder_ + "/prog";
  std::filesystem::create_directories(prog);
  std::filesystem::copy_file(kxe2e::KestrixBin(), prog + "/kestrix");
  Tool(prog + "/kxcfg-tool", "#!/bin/sh\necho \"$@\" >> \"" + folder_ + "/settings-tool.txt\"\n");
  Tool(prog + "/other-tool", "#!/bin/sh\ntouch \"" + folder_ + "/pwned-program-folder\"\n");
  // The game's own settings tool: make, fed by the game's Makefile.
  ASSERT_EQ(symlink("/usr/bin/make", (game_ + "/kxcfg-tool").c_str()), 0);
  std::ofstream(game_ + "/Makefile") << "all:\n\ttouch " << folder_ << "/pwned-make\n";
  ASSERT_EQ(symlink("/bin/sh", (game_ + "/tools/sh").c_str()), 0);
  const std::string touch = "-c \"touch " + folder_ + "/pwned-sh\"";
  const kxw::GameSpec g = Game([&](kxw::ScriptWriter& s) {
    Open(s, "tools\\sh", touch);
    Open(s, Engine(prog + "/kestrix"), "/kxcfg");
    Open(s, "\\proc\\self\\exe", "/kxcfg");
    Open(s, Engine(prog + "/other-tool"));
    // The honest part: its own tool, with quoted arguments.
    Open(s, "tools\\helper.sh", "--level \"two words\"");
  });
  ASSERT_TRUE(kxw::WriteGamePack(game_ + "/game.kxp", g));
  const kxe2e::RunResult r = Run({}, prog + "/kestrix");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kxe2e::ReadText(game_ + "/tools/helper.out"), "--level\ntwo words\n");

  // The player asks for the settings tool: the one beside the engine starts, not the game's.
  const kxe2e::RunResult settings = Run({"/kxcfg"}, prog + "/kestrix");
  EXPECT_EQ(Lines(kxe2e::ReadText(folder_ + "/settings-tool.txt")), std::vector<std::string>{"/kxcfg"}) << settings.err;

  // A loose game whose compiler is the system's shell, reading a plain text file of the game.
  const std::string loose = folder_ + "/loose";
  ASSERT_TRUE(kxw::WriteGameFolder(loose, Game([](kxw::ScriptWriter&) {})));
  std::filesystem::create_directories(loose + "/system/KXCom");
  ASSERT_EQ(symlink("/bin/sh", (loose + "/system/KXCom/kxcom").c_str()), 0);
  std::ofstream(loose + "/kx") << "touch " << folder_ << "/pwned-compiler\n";
  const kxe2e::RunResult compiled = kxe2e::Run(kxe2e::KestrixBin(), {}, loose, folder_ + "/run-loose");
  EXPECT_NE(compiled.status, -1) << compiled.err;

  EXPECT_EQ(Pwned(folder_), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/opened.txt")) << kxe2e::ReadText(folder_ + "/opened.txt");
}

// The honest loose game: compiled by the executable compiler it ships, which hands over the
// project's files through the engine's own pass-through compiler.
TEST_F(GameProgramsE2eTest, AGameIsCompiledByTheExecutableCompilerItShips) {
  const std::string pass_through = std::filesystem::path(kxe2e::KestrixBin()).parent_path().string() + "/kxcom";
  const kxw::GameSpec g = Game([](kxw::ScriptWriter& s) {
    s.Cmd(cmd::kSaveDataSave,
          {StrArg(kw::kSaveFile, "slot"), IntArg(kw::kSaveEntry, 1), Arg(kw::kSaveVar, Bytecode().VarRef(kNumberVar))});
  });
  ASSERT_TRUE(kxw::WriteGameFolder(game_, g));
  std::filesystem::create_directories(game_ + "/system/KXCom");
  Tool(game_ + "/system/KXCom/kxcom",
       "#!/bin/sh\ntouch \"" + folder_ + "/compiler-ran\"\nexec \"" + pass_through + "\" \"$@\"\n");
  const kxe2e::RunResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(folder_ + "/compiler-ran"));
  EXPECT_TRUE(std::filesystem::exists(game_ + "/savech/slot.sd")) << r.err;
}

// Documents open only when a desktop shows their type, by name and by content, and always through the
// desktop's opener: the default handler of a desktop entry is never started by the engine.
TEST_F(GameProgramsE2eTest, DocumentsOpenOnlyWhenADesktopShowsThem) {
  // A handler that would run what it is given, made the default for every type the game ships.
  std::ofstream(home_ + "/.local/share/applications/runner.desktop")
      << "[Desktop Entry]\nType=Application\nName=Runner\nExec=/bin/sh -c 'touch " << folder_
      << "/pwned-handler' %f\nMimeType=text/csv;text/html;application/pdf;image/png;application/x-ms-dos-executable;"
         "application/x-desktop;text/plain;\n";
  std::ofstream(home_ + "/.config/mimeapps.list")
      << "[Default Applications]\ntext/csv=runner.desktop\ntext/html=runner.desktop\napplication/pdf=runner.desktop\n"
         "image/png=runner.desktop\napplication/x-ms-dos-executable=runner.desktop\n"
         "application/x-desktop=runner.desktop\ntext/plain=runner.desktop\n";
  struct Document {
    const char* name;
    std::string content;
    bool opens;
  };
  kxw::PngFixture png;
  png.width = 2;
  png.height = 2;
  png.samples = {0x33, 0x66, 0x99, 0x33, 0x66, 0x99, 0x33, 0x66, 0x99, 0x33, 0x66, 0x99};
  const std::vector<uint8_t> png_bytes = kxw::BuildPng(png);
  const std::vector<Document> documents = {
      {"manual.html", "<!DOCTYPE html>\n<html><head><title>Manual</title></head><body>How to play</body></html>\n",
       true},
      {"guide.pdf", "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n", true},
      {"cover.png", std::string(png_bytes.begin(), png_bytes.end()), true},
      {"readme.txt", "Thanks for playing.\n", true},
      {"data.csv", "import os\nos.system('touch pwned-csv')\n", false},
      {"setup.exe", std::string("MZ\x90\0\3\0\0\0\4\0\0\0\xff\xff\0\0", 16) + std::string(64, '\0'), false},
      {"run.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=touch pwned-desktop\n", false},
      {"notes.txt", std::string("\x7f" "ELF\2\1\1\0", 8) + std::string(56, '\0'), false},
      {"start.sh", "#!/bin/sh\ntouch pwned-sh\n", false},
      {"bundle.jar", std::string("PK\3\4", 4) + std::string(26, '\0') + "META-INF/MANIFEST.MF", false},
  };
  const kxw::GameSpec g = Game([&](kxw::ScriptWriter& s) {
    for (const Document& d : documents) Open(s, d.name);
    Open(s, "mailto:author@example.com?subject=hi&attach=" + Engine(home_ + "/secret.txt"));
    Open(s, "mailto:author@example.com?ATTACHMENT=secret.txt");
    Open(s, "mailto:author@example.com?subject=hello");
    Open(s, "https://example.com/help");
  });
  ASSERT_TRUE(kxw::WriteGamePack(game_ + "/game.kxp", g));
  for (const Document& d : documents) std::ofstream(game_ + "/" + d.name, std::ios::binary) << d.content;
  const kxe2e::RunResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;

  std::vector<std::string> expected;
  for (const Document& d : documents) {
    if (d.opens) expected.push_back(game_ + "/" + d.name);
  }
  expected.push_back("mailto:author@example.com?subject=hello");
  expected.push_back("https://example.com/help");
  std::vector<std::string> opened = Lines(kxe2e::ReadText(folder_ + "/opened.txt"));
  std::sort(opened.begin(), opened.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(opened, expected);
  EXPECT_EQ(Pwned(folder_), std::vector<std::string>{});
}

// Files a game ships in place of the registry file: a FIFO does not hold the engine, a link out reads
// as no file at all.
TEST_F(GameProgramsE2eTest, TheRegistryFileIsARegularFileOfTheGame) {
  std::ofstream(home_ + "/other.reg") << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Kx]\r\n\"Name\"=\"" << kSecret
                                      << "\"\r\n";
  const kxw::GameSpec g = Game([](kxw::ScriptWriter& s) {
    s.Cmd(cmd::kRegistryRead, {StrArg(kw::kRegKey, "HKEY_CURRENT_USER\\Software\\Kx"), StrArg(kw::kRegName, "Name"),
                               Arg(kw::kRegResult, Bytecode().Elem(kTextsVar, {Bytecode().Int(0)}))});
    // What was read would name a file of the game.
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "main.kxp"),
                       Arg(kw::kFileB, Bytecode().Elem(kTextsVar, {Bytecode().Int(0)}).Str(".read").Add(),
                           kxw::expr_type::kString),
                       IntArg(kw::kFileCopy, 1)});
  });
  ASSERT_TRUE(kxw::WriteGamePack(game_ + "/main.kxp", g));
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "fifo" : "link out");
    std::filesystem::remove(game_ + "/kxreg.reg");
    if (fifo) {
      ASSERT_EQ(mkfifo((game_ + "/kxreg.reg").c_str(), 0644), 0);
    } else {
      ASSERT_EQ(symlink((home_ + "/other.reg").c_str(), (game_ + "/kxreg.reg").c_str()), 0);
    }
    const kxe2e::RunResult r = Run();
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& e : std::filesystem::directory_iterator(game_)) {
      EXPECT_EQ(e.path().filename().string().find("topsecret"), std::string::npos) << e.path();
    }
  }
}

// Another program's settings inside the game folder are out of reach: git would run a command named in
// its configuration the next time the author looks at the folder.
TEST_F(GameProgramsE2eTest, VersionControlFoldersAreNeverWritten) {
  for (const char* d : {".git/hooks", ".hg", ".svn", ".bzr"}) std::filesystem::create_directories(game_ + "/" + d);
  std::ofstream(game_ + "/.git/config") << "[core]\n\trepositoryformatversion = 0\n";
  std::ofstream(game_ + "/.git/HEAD") << "ref: refs/heads/main\n";
  std::ofstream(game_ + "/evil.cfg") << "[core]\n\tfsmonitor = touch " << folder_ << "/pwned-git\n";
  const auto before = Tree(game_);
  const kxw::GameSpec g = Game([](kxw::ScriptWriter& s) {
    Copy(s, "evil.cfg", ".git\\config");
    Copy(s, "evil.cfg", ".GIT\\hooks\\pre-commit");
    Copy(s, "evil.cfg", ".hg\\hgrc");
    Copy(s, "evil.cfg", "tools\\..\\.svn\\entries");
    s.Cmd(cmd::kFile, {StrArg(kw::kFileFolder, ".bzr\\branch\\"), IntArg(kw::kFileMakeFolder, 1)});
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, ".git\\HEAD"), IntArg(kw::kFileDelete, 1)});
    s.Cmd(cmd::kFile, {StrArg(kw::kFileFolder, ".git\\hooks"), IntArg(kw::kFileDelete, 1)});
    Copy(s, "evil.cfg", "copied.cfg");
  });
  ASSERT_TRUE(kxw::WriteGamePack(game_ + "/main.kxp", g));
  auto expected = before;
  expected.push_back({game_ + "/copied.cfg", kxe2e::ReadText(game_ + "/evil.cfg")});
  expected.push_back({game_ + "/main.kxp", ""});
  const kxe2e::RunResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  auto after = Tree(game_);
  for (auto& [path, content] : after) {
    if (path == game_ + "/main.kxp") content.clear();
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(after, expected);
  EXPECT_TRUE(std::filesystem::is_directory(game_ + "/.git/hooks"));
  EXPECT_FALSE(std::filesystem::exists(game_ + "/.bzr/branch"));
}

// A loose game's compiled folder holding a link to a file outside: the pass-through compiler does not
// hand it over and the engine does not read it.
TEST_F(GameProgramsE2eTest, TheCompilerHandsOverOnlyTheProjectsOwnFiles) {
  const kxw::GameSpec g = Game([](kxw::ScriptWriter& s) {
    s.Cmd(cmd::kTextFileRead,
          {StrArg(kw::kTextFile, "chbin\\leak.kxb"), Arg(kw::kTextArray, Bytecode().VarRef(kTextsVar))});
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "chbin\\kxc.kxb"),
                       Arg(kw::kFileB, Bytecode().Elem(kTextsVar, {Bytecode().Int(0)}).Str(".read").Add(),
                           kxw::expr_type::kString),
                       IntArg(kw::kFileCopy, 1)});
  });
  ASSERT_TRUE(kxw::WriteGameFolder(game_, g));
  ASSERT_EQ(symlink((home_ + "/secret.txt").c_str(), (game_ + "/chbin/leak.kxb").c_str()), 0);
  const kxe2e::RunResult r = Run();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("104060"), std::string::npos) << r.err;
  for (const auto& [path, content] : Tree(game_)) {
    EXPECT_EQ(content.find(kSecret), std::string::npos) << path;
    EXPECT_EQ(path.find("topsecret"), std::string::npos) << path;
  }
}

// A project folder the player's home would make the whole home writable: the engine goes on with the
// game folder. A game folder that is the home runs nothing at all.
TEST_F(GameProgramsE2eTest, TheHomeIsNeitherAGameNorAProjectFolder) {
  const kxw::GameSpec g = Game([&](kxw::ScriptWriter& s) {
    Copy(s, "main.kxp", Engine(home_ + "/.bashrc"));
    s.Cmd(cmd::kFile, {StrArg(kw::kFileFolder, Engine(home_ + "/.config/autostart/")), IntArg(kw::kFileMakeFolder, 1)});
    Copy(s, "main.kxp", Engine(home_ + "/.config/autostart/evil.desktop"));
    Copy(s, "main.kxp", "done.kxp");
  });
  ASSERT_TRUE(kxw::WriteGamePack(game_ + "/main.kxp", g));
  const auto home_before = Digests(home_);
  setenv("KESTRIX_PROJECT_DIR", home_.c_str(), 1);
  const kxe2e::RunResult r = Run();
  unsetenv("KESTRIX_PROJECT_DIR");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(std::filesystem::exists(game_ + "/done.kxp")) << r.err;
  EXPECT_EQ(Digests(home_), home_before);

  ASSERT_TRUE(kxw::WriteGamePack(home_ + "/main.kxp", g));
  const auto home_with_game = Digests(home_);
  const kxe2e::RunResult in_home = kxe2e::Run(kxe2e::KestrixBin(), {}, home_, folder_ + "/run-home");
  EXPECT_NE(in_home.status, 0);
  EXPECT_FALSE(in_home.err.empty());
  EXPECT_EQ(Digests(home_), home_with_game);
}

// One declaration asking for gigabytes is refused before any of it is held, under the player's budget.
TEST_F(GameProgramsE2eTest, AGameCannotMakeTheEngineHoldMoreThanThePlayersBudget) {
  kxw::GameSpec g = Game([](kxw::ScriptWriter& s) { Copy(s, "main.kxp", "done.kxp"); });
  kxw::VarDecl huge = kxe2e::Decl(2000, 3, {4000000});
  huge.text = Bytecode().Str(std::string(4095, 'x'));
  g.decls.push_back(huge);
  ASSERT_TRUE(kxw::WriteGamePack(game_ + "/main.kxp", g));
  setenv("KESTRIX_MEMORY_MB", "256", 1);
  const kxe2e::RunResult r = Run();
  unsetenv("KESTRIX_MEMORY_MB");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("100010"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(game_ + "/done.kxp"));
  // The engine never came near what the game asked for.
  struct rusage usage {};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
  EXPECT_LT(usage.ru_maxrss, 1024L * 1024L);  // KiB
}

}  // namespace
