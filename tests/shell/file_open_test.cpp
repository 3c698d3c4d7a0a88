// The file command's opening steps: programs started without a shell (waited for with keyword 7,
// reaped later with keyword 6), documents given to the desktop's default application, and the query
// for the program that opens a file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_default_app.h"
#include "shell/host_command_fixture.h"
#include "shell/shell_open.h"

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

}  // namespace
