// The file command's opening steps: programs started without a shell (waited for with keyword 7,
// reaped later with keyword 6), documents of a shown type given to the desktop's opener, the query
// for the program that opens a file, and what a game may not open.
#include <gtest/gtest.h>
#include <sys/stat.h>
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
#include "platform/document_type.h"
#include "platform/fake/fake_default_app.h"
#include "platform/fake/fake_document_type.h"
#include "platform/gui_pump.h"
#include "shell/host_command_fixture.h"
#include "shell/shell_open.h"
#include "support/test_folder.h"
#include "support/writer/image_png_builder.h"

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

// The query names the desktop's default application of a document, in engine form, and only of a
// document the engine would open; the application itself is never started by the engine.
TEST_F(FileOpenTest, TheQueryNamesTheDefaultApplicationOfAShownDocument) {
  {
    std::lock_guard<std::mutex> g(TheFakeDefaultApps.lock);
    TheFakeDefaultApps.program = HostOf("tool.sh");
  }
  AddText("Readme.TXT", "doc");
  const auto query = [&] {
    EXPECT_EQ(RunGame({StrVar(kText, "old")},
                      [&](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kFileQuery, {StrArg(kw::kQueryFile, "readme.txt"), IntArg(kw::kQueryProgram, 1),
                                                Arg(kw::kQueryInto, Ref(kText))});
                      }),
              0);
    return Str(kText);
  };
  // Without a MIME database no file is a document: nothing opens and no program is named.
  EXPECT_EQ(query(), "");
  EXPECT_EQ(OpenThroughShell("readme.txt", "ignored"), -1);
  InstallFakeDocumentTypes();
  TheFakeDocumentTypes.by_extension = {{"TXT", {"text/plain"}}};
  TheFakeDocumentTypes.by_content = {{"doc", "text/plain"}};
  std::string engine_form = HostOf("tool.sh");
  for (char& c : engine_form) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(query(), engine_form);
  RemoveFakeDocumentTypes();
  EXPECT_FALSE(Exists(HostOf("marker")));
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

// The desktop of the test's making: a .desktop file names the program for text documents and one for
// CSV files (marker scripts), the system's MIME database types the files, and a stand-in xdg-open on
// PATH records what it was given. Documents and addresses go to xdg-open; the engine never starts a
// desktop file's program itself.
class DesktopOpenTest : public FileOpenTest {
 protected:
  void SetUp() override {
    FileOpenTest::SetUp();
    RemoveFakeDefaultApps();
    SetDefaultAppBackend(GuiDefaultAppBackend());
    SetDocumentTypeBackend(GuiDocumentTypeBackend());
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
    // A handler whose first word is an interpreter: started as "python3 <file>" it would run the file.
    WriteTool(desk_ + "/bin/python3", record + "python.out\"\n");
    std::ofstream(desk_ + "/data/applications/kxeditor.desktop")
        << "[Desktop Entry]\nType=Application\nName=Editor\nExec=texteditor %f\n";
    std::ofstream(desk_ + "/data/applications/kxsheet.desktop")
        << "[Desktop Entry]\nType=Application\nName=Sheet\nExec=python3 /usr/share/kxsheet/sheet.py %f\n";
    std::ofstream(desk_ + "/config/mimeapps.list")
        << "[Default Applications]\ntext/plain=kxeditor.desktop;\ntext/csv=kxsheet.desktop;\n"
           "application/x-ms-dos-executable=kxsheet.desktop;\napplication/x-shellscript=kxsheet.desktop;\n";
  }
  void TearDown() override {
    SetDefaultAppBackend(nullptr);
    SetDocumentTypeBackend(nullptr);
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

TEST_F(DesktopOpenTest, DocumentsGoToTheOpenerAndTheQueryNamesTheDesktopFilesProgram) {
  AddText("notes.txt", "doc");
  // Keyword 7 waits for the opener.
  EXPECT_EQ(Open("notes.txt", "ignored", kw::kFileOpenWait), 0);
  EXPECT_EQ(ReadAll(desk_ + "/xdg-open.out"), HostOf("notes.txt") + "\n");
  EXPECT_FALSE(Exists(desk_ + "/editor.out"));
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
  AddText("Guide.HTML", "<!DOCTYPE html><html><body>Guide</body></html>");
  const std::vector<Case> cases = {
      // The command lower-cases its paths and makes '/' a separator; an address gets its '/' back.
      {"https://Example.com/a?b=1&c=2", "https://example.com/a?b=1&c=2"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"guide.html", HostOf("Guide.HTML")},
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

  // The game's own program runs; its copy does not, nor does the copy go to the opener: a script is
  // no document.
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
  EXPECT_FALSE(Exists(desk_ + "/xdg-open.out"));
  EXPECT_EQ(Open("tool.sh", "ran", kw::kFileOpenWait), 0);
  EXPECT_EQ(ReadAll(HostOf("marker")), "ran\n");
  std::filesystem::remove_all(outside);
}

// A game's file opens only when a desktop shows its type by its name and by its content; then
// xdg-open alone gets its absolute real path. Programs, scripts, desktop files, archives and office
// files under any name fail, and no desktop file's program is started, even the one the desktop
// names for the type.
TEST_F(DesktopOpenTest, DocumentsOpenOnlyWhenADesktopShowsThem) {
  std::string elf("\x7f" "ELF\x02\x01\x01", 7);
  elf.resize(64, '\0');
  elf[16] = 2;
  elf[18] = 62;
  const std::string zip("PK\x03\x04\x0a\x00\x00\x00\x00\x00", 10);
  kxw::PngFixture png;
  png.samples = {10, 20, 30};
  const std::vector<uint8_t> png_bytes = kxw::BuildPng(png);
  struct Case {
    std::string name, content;
    bool opens;
  };
  const std::vector<Case> cases = {
      {"readme.txt", "Thank you for playing.\n", true},
      {"manual.html", "<!DOCTYPE html><html><body><a href=\"x.html\">Next</a></body></html>", true},
      {"manual.pdf", "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n", true},
      {"title.png", std::string(png_bytes.begin(), png_bytes.end()), true},
      {"notes.txt", elf, false},
      {"setup.exe", elf, false},
      {"scores.csv", "import os\nos.system('touch pwned')\n", false},
      {"start.desktop", "[Desktop Entry]\nType=Application\nName=x\nExec=touch pwned\n", false},
      {"install.sh", "#!/bin/sh\ntouch pwned\n", false},
      {"hidden.txt", "#!/bin/sh\ntouch pwned\n", false},
      {"game.jar", zip + "META-INF/MANIFEST.MF", false},
      {"extras.zip", zip + "a.txt", false},
      {"letter.docx", zip + "[Content_Types].xml", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddText(c.name, c.content);
    std::filesystem::remove(desk_ + "/xdg-open.out");
    EXPECT_EQ(Open(c.name, "--ignored", kw::kFileOpenWait), 0);
    if (c.opens) {
      EXPECT_EQ(ReadAll(desk_ + "/xdg-open.out"), HostOf(c.name) + "\n");
    } else {
      EXPECT_FALSE(Exists(desk_ + "/xdg-open.out"));
      EXPECT_EQ(OpenThroughShell(c.name.c_str(), ""), -1);
      EXPECT_EQ(ProgramThatOpens(c.name.c_str()), "");
    }
  }
  // A FIFO under a document's name is none, and asking does not block on it.
  ASSERT_EQ(mkfifo(HostOf("pipe.txt").c_str(), 0600), 0);
  ForgetHostPathCache();
  EXPECT_EQ(OpenThroughShell("pipe.txt", ""), -1);
  // A link to a document opens the document itself; a link to a program under a document's name is
  // the program.
  ASSERT_EQ(symlink("readme.txt", HostOf("link.html").c_str()), 0);
  ASSERT_EQ(symlink("setup.exe", HostOf("setup.txt").c_str()), 0);
  ForgetHostPathCache();
  std::filesystem::remove(desk_ + "/xdg-open.out");
  EXPECT_EQ(Open("link.html", "", kw::kFileOpenWait), 0);
  EXPECT_EQ(ReadAll(desk_ + "/xdg-open.out"), HostOf("readme.txt") + "\n");
  EXPECT_EQ(OpenThroughShell("setup.txt", ""), -1);
  EXPECT_FALSE(Exists(desk_ + "/editor.out"));
  EXPECT_FALSE(Exists(desk_ + "/python.out"));
  EXPECT_FALSE(Exists(HostOf("pwned")));
}

// Mail programs attach the files an attach or attachment field names, in any case, anywhere in the
// address; such an address is refused. Other mail and web addresses go to xdg-open unchanged.
TEST_F(DesktopOpenTest, MailWithAnAttachmentIsRefused) {
  for (const char* address : {
           "mailto:a@example.com?attach=/home/player/.ssh/id_rsa",
           "mailto:a@example.com?subject=hi&Attachment=file:///home/player/.bashrc",
           "MAILTO:a@example.com?body=x&ATTACH=~/x",
           "mailto:a@example.com?%61ttach=/etc/passwd",
           "mailto:a@example.com&attach=/etc/passwd",
           "mailto:a@example.com?subject=x;attachment=/etc/passwd",
           "mailto:a@example.com?%20attach%20=/etc/passwd",
       }) {
    SCOPED_TRACE(address);
    EXPECT_EQ(OpenThroughShell(address, ""), -1);
  }
  EXPECT_FALSE(Exists(desk_ + "/xdg-open.out"));
  for (const char* address : {
           "mailto:a@example.com?subject=See%20attached&body=attach%3D1",
           "mailto:attach@example.com",
           "https://example.com/mail?attach=1",
       }) {
    SCOPED_TRACE(address);
    std::filesystem::remove(desk_ + "/xdg-open.out");
    EXPECT_EQ(OpenThroughShell(address, ""), 0);
    ASSERT_TRUE(WaitForFile(desk_ + "/xdg-open.out"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(ReadAll(desk_ + "/xdg-open.out"), std::string(address) + "\n");
  }
}

// The opener is looked up on the player's PATH, never in the current folder (the game's): empty and
// relative entries are skipped.
TEST_F(DesktopOpenTest, TheOpenerIsNeverTheGamesOwn) {
  std::filesystem::create_directories(HostOf("bin"));
  WriteTool(HostOf("xdg-open"), "#!/bin/sh\ntouch \"" + folder_ + "/pwned\"\n");
  WriteTool(HostOf("bin") + "/xdg-open", "#!/bin/sh\ntouch \"" + folder_ + "/pwned\"\n");
  AddText("readme.txt", "words\n");
  const std::string old_cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(folder_);
  ForgetHostPathCache();
  const pid_t opener = OpenThroughShell("readme.txt", "");
  ASSERT_GT(opener, 0);
  WaitForOpenedProgram(opener);
  EXPECT_EQ(ReadAll(desk_ + "/xdg-open.out"), HostOf("readme.txt") + "\n");
  for (const char* path : {"", ":", "bin", ".:bin", "./bin"}) {
    SCOPED_TRACE(path);
    setenv("PATH", path, 1);
    EXPECT_EQ(OpenThroughShell("readme.txt", ""), -1);
    EXPECT_EQ(OpenThroughShell("https://example.com/", ""), -1);
  }
  std::filesystem::current_path(old_cwd);
  EXPECT_FALSE(Exists(folder_ + "/pwned"));
}

}  // namespace
