// The file command's opening steps: programs started without a shell (waited for with keyword 7,
// reaped later with keyword 6), documents given to the desktop's default application, the query
// for the program that opens a file, and what a game may not open.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/default_app.h"
#include "platform/fake/fake_default_app.h"
#include "platform/gui_pump.h"
#include "shell/host_command_fixture.h"
#include "shell/shell_open.h"
#include "support/test_folder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr uint16_t kText = 1000;

class FileOpenTest : public HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    InstallFakeDefaultApps();
    // Writes its arguments, one a line, into "marker" beside itself after a short while.
    AddScript("tool.sh",
              "#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do echo \"$a\"; done > \"$(dirname \"$0\")/marker\"\n");
  }
  void TearDown() override {
    RemoveFakeDefaultApps();
    // Nothing of a test stays running or unreaped.
    while (waitpid(-1, nullptr, 0) > 0) {}
    HostCommandTest::TearDown();
  }
  void AddScript(const std::string& name, const std::string& text) {
    AddText(name, text);
    std::filesystem::permissions(HostOf(name), std::filesystem::perms::owner_all);
  }
  int32_t Open(const std::string& file, const std::string& params, uint8_t keyword) {
    return RunGame({StrVar(kText, "old")}, [&](kxw::ScriptWriter& s) {
      s.Cmd(cmd::kFile, {StrArg(kw::kFileA, file), StrArg(kw::kFileParams, params), IntArg(keyword, 1)});
    });
  }
  bool WaitForFile(const std::string& host) {
    for (int i = 0; i < 300 && !Exists(host); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Exists(host);
  }
};

TEST_F(FileOpenTest, KeywordSevenWaitsForTheProgramAndNoShellReadsTheParameters) {
  EXPECT_EQ(Open("TOOL.sh", "one \"two three\"; touch pwned", kw::kFileOpenWait), 0);
  // The command returned only after the program ended.
  EXPECT_EQ(ReadAll(HostOf("marker")), "one\ntwo three;\ntouch\npwned\n");
  EXPECT_FALSE(Exists(HostOf("pwned")));
  // The waited-for child is reaped already.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(FileOpenTest, KeywordSixReturnsAtOnceAndTheChildIsReapedLater) {
  EXPECT_EQ(Open("tool.sh", "x", kw::kFileOpen), 0);
  EXPECT_FALSE(Exists(HostOf("marker")));
  ASSERT_TRUE(WaitForFile(HostOf("marker")));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ReapOpenedPrograms();
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST_F(FileOpenTest, DocumentsGoToTheDefaultApplication) {
  {
    std::lock_guard<std::mutex> g(TheFakeDefaultApps.lock);
    TheFakeDefaultApps.program = HostOf("tool.sh");
  }
  AddText("Readme.TXT", "doc");
  EXPECT_EQ(Open("readme.txt", "ignored", kw::kFileOpenWait), 0);
  EXPECT_EQ(ReadAll(HostOf("marker")), HostOf("Readme.TXT") + "\n");
  // The query answers with the same program, in engine form.
  EXPECT_EQ(RunGame({StrVar(kText, "old")},
                    [&](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kFileQuery, {StrArg(kw::kQueryFile, "readme.txt"), IntArg(kw::kQueryProgram, 1),
                                              Arg(kw::kQueryInto, Ref(kText))});
                    }),
            0);
  std::string engine_form = HostOf("tool.sh");
  for (char& c : engine_form) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(Str(kText), engine_form);
}

TEST_F(FileOpenTest, TheWaitEndsWhenTheEngineStops) {
  AddScript("slow.sh", "#!/bin/sh\nsleep 3\n");
  std::thread stopper([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    StopFlag.store(1);
  });
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(Open("slow.sh", "", kw::kFileOpenWait), 0);
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
}

TEST_F(FileOpenTest, NothingToOpenStartsNothing) {
  EXPECT_EQ(Open("missing.sh", "", kw::kFileOpenWait), 0);
  EXPECT_EQ(Open("", "", kw::kFileOpen), 0);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// The engine's own desktop look-up, on a desktop of the test's making: a .desktop file names the
// program for text documents (a marker script), a stand-in xdg-open on PATH records what it was
// given. Addresses and documents without an application go to xdg-open.
class DesktopOpenTest : public FileOpenTest {
 protected:
  void SetUp() override {
    FileOpenTest::SetUp();
    RemoveFakeDefaultApps();
    SetDefaultAppBackend(GuiDefaultAppBackend());
    desk_ = folder_ + "/desk";
    for (const char* d : {"", "/config", "/data", "/data/applications", "/bin", "/mime-only"}) {
      std::filesystem::create_directories(desk_ + d);
    }
    std::filesystem::create_directory_symlink("/usr/share/mime", desk_ + "/mime-only/mime");
    for (const char* name : {"HOME", "PATH", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                             "XDG_CURRENT_DESKTOP"}) {
      const char* v = std::getenv(name);
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    setenv("HOME", desk_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (desk_ + "/config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (desk_ + "/config-none").c_str(), 1);
    setenv("XDG_DATA_HOME", (desk_ + "/data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (desk_ + "/mime-only").c_str(), 1);
    setenv("PATH", (desk_ + "/bin:/usr/bin:/bin").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
    const std::string record = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + desk_ + "/";
    WriteTool(desk_ + "/bin/xdg-open", record + "xdg-open.out\"\n");
    WriteTool(desk_ + "/bin/texteditor", record + "editor.out\"\n");
    std::ofstream(desk_ + "/data/applications/kxeditor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=texteditor %f\n";
    std::ofstream(desk_ + "/config/mimeapps.list") << "[Default Applications]\ntext/plain=kxeditor.desktop;\n";
  }
  void TearDown() override {
    SetDefaultAppBackend(nullptr);
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    FileOpenTest::TearDown();
  }
  static void WriteTool(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  std::string desk_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopOpenTest, DocumentsOpenWithTheDesktopFilesProgram) {
  AddText("notes.txt", "doc");
  EXPECT_EQ(Open("notes.txt", "ignored", kw::kFileOpenWait), 0);
  EXPECT_EQ(ReadAll(desk_ + "/editor.out"), HostOf("notes.txt") + "\n");
  EXPECT_FALSE(Exists(desk_ + "/xdg-open.out"));
  EXPECT_EQ(RunGame({StrVar(kText, "old")},
                    [&](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kFileQuery, {StrArg(kw::kQueryFile, "notes.txt"), IntArg(kw::kQueryProgram, 1),
                                              Arg(kw::kQueryInto, Ref(kText))});
                    }),
            0);
  std::string engine_form = desk_ + "/bin/texteditor";
  for (char& c : engine_form) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(Str(kText), engine_form);
}

TEST_F(DesktopOpenTest, AddressesAndDocumentsWithoutAProgramGoToXdgOpen) {
  struct Case {
    std::string a;         // keyword 0 as the script gives it
    std::string expected;  // what xdg-open is given
  };
  AddText("blob.kxq", "\x01\x02");
  const std::vector<Case> cases = {
      // The command lower-cases its paths and makes '/' a separator; an address gets its '/' back.
      {"https://Example.com/a?b=1&c=2", "https://example.com/a?b=1&c=2"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"blob.kxq", HostOf("blob.kxq")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    std::filesystem::remove(desk_ + "/xdg-open.out");
    EXPECT_EQ(Open(c.a, "", kw::kFileOpen), 0);
    ASSERT_TRUE(WaitForFile(desk_ + "/xdg-open.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadAll(desk_ + "/xdg-open.out"), c.expected + "\n");
    EXPECT_FALSE(Exists(desk_ + "/editor.out"));
  }
}

// What a game may not open fails as a failed shell start and starts nothing: addresses of other
// schemes, programs outside the game's and the engine's folders (also through a link the game ships),
// executable files elsewhere, and documents outside the folders the engine reads from. A copied
// program is no program.
TEST_F(DesktopOpenTest, RefusedOpeningsStartNothing) {
  std::string outside, unused;
  ASSERT_TRUE(MakeTestFolder("kx_outside_", &outside, &unused));
  { std::ofstream(outside + "/letter.txt") << "private"; }
  WriteTool(outside + "/tool.sh", "#!/bin/sh\ntouch \"" + folder_ + "/pwned\"\n");
  std::filesystem::create_directories(HostOf("docs"));
  WriteTool(HostOf("docs") + "/tool.sh", "#!/bin/sh\ntouch \"" + folder_ + "/pwned\"\n");
  SetReadRoots({HostOf("docs")});
  SetStartRoots({folder_ + "/game"});
  std::filesystem::create_directories(folder_ + "/game");
  ASSERT_EQ(symlink("/bin", (folder_ + "/game/bin").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (folder_ + "/game/out").c_str()), 0);
  const std::string touch = "-c \"touch " + folder_ + "/pwned\"";
  const std::vector<std::string> refused = {
      "file:///etc/passwd",
      "javascript:alert(1)",
      "smb://host/share",
      "x-kxgame:run",
      "ms-settings:",
      "\\bin\\sh",
      "/bin/sh",
      "game\\bin\\sh",
      "..\\..\\..\\..\\..\\..\\bin\\sh",
      outside + "/tool.sh",
      "game\\out\\tool.sh",
      "game\\out\\letter.txt",
      outside + "/letter.txt",
      // Readable, but an executable file outside the game's and the engine's folders.
      "docs\\tool.sh",
  };
  for (const std::string& a : refused) {
    SCOPED_TRACE(a);
    std::string prepared = a;
    for (char& c : prepared) {
      if (c == '/' && a.find(':') == std::string::npos) c = '\\';
    }
    EXPECT_EQ(OpenThroughShell(prepared.c_str(), touch.c_str()), -1);
    EXPECT_EQ(ProgramThatOpens(prepared.c_str()), "");
    EXPECT_EQ(Open(a, touch, kw::kFileOpenWait), 0);
  }
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  EXPECT_FALSE(Exists(folder_ + "/pwned"));
  EXPECT_FALSE(Exists(desk_ + "/xdg-open.out"));
  EXPECT_FALSE(Exists(desk_ + "/editor.out"));

  // The game's own program runs; its copy does not, though the copy still opens as a document.
  SetStartRoots({folder_});
  EXPECT_EQ(
      RunGame(
          {StrVar(kText, "old")},
          [&](kxw::ScriptWriter& s) {
            s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "tool.sh"), StrArg(kw::kFileB, "copy.sh"), IntArg(kw::kFileCopy, 1)});
            s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "copy.sh"), IntArg(kw::kFileOpenWait, 1)});
          }),
      0);
  EXPECT_FALSE(Exists(HostOf("marker")));
  EXPECT_EQ(Open("tool.sh", "ran", kw::kFileOpenWait), 0);
  EXPECT_EQ(ReadAll(HostOf("marker")), "ran\n");
  std::filesystem::remove_all(outside);
}

}  // namespace
