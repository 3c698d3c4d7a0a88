#include "script/errors/error_report.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_default_app.h"
#include "platform/fake/fake_notice.h"
#include "platform/host_path.h"
#include "platform/notice.h"
#include "platform/text_sjis.h"
#include "script/data/pack_file.h"
#include "script/errors/error_editor.h"
#include "script/vm/debug_mode.h"
#include "script/vm/shell_hooks.h"
#include "script/vm/stop_flag.h"
#include "support/odd_files.h"
#include "support/writer/error_text_writer.h"

namespace {

std::string Fmt(const char* f, std::initializer_list<ErrorArg> args) {
  char buf[256];
  FormatErrorText(buf, sizeof buf, f, args.begin(), args.size());
  return buf;
}

TEST(ErrorFormat, Conversions) {
  struct Case {
    const char* fmt;
    std::vector<ErrorArg> args;
    const char* want;
  };
  const Case cases[] = {
      {"%d|%5d|%-4d|%05d",
       {MakeErrorArg(-7), MakeErrorArg(42), MakeErrorArg(3), MakeErrorArg(-12)},
       "-7|   42|3   |-0012"},
      {"%u %x %X %#x",
       {MakeErrorArg(4000000000u), MakeErrorArg(255), MakeErrorArg(255), MakeErrorArg(16)},
       "4000000000 ff FF 0x10"},
      {"%lld %I64d %lu",
       {MakeErrorArg(INT64_MIN), MakeErrorArg(INT64_MAX), MakeErrorArg(7)},
       "-9223372036854775808 9223372036854775807 7"},
      {"%hd %hhu", {MakeErrorArg(65537), MakeErrorArg(258)}, "1 2"},
      {"[%s] %c%%", {MakeErrorArg("a.png"), MakeErrorArg('Z')}, "[a.png] Z%"},
      {"%.2s|%4s|%-4s|", {MakeErrorArg("abcdef"), MakeErrorArg("ab"), MakeErrorArg("ab")}, "ab|  ab|ab  |"},
      {"%+d % d", {MakeErrorArg(5), MakeErrorArg(5)}, "+5  5"},
      // Missing, mismatched and unknown conversions print as they stand and never read memory.
      {"%d %s", {}, "%d %s"},
      {"%s and %d", {MakeErrorArg(1), MakeErrorArg(2)}, "%s and 2"},
      {"%n %p %f %*d", {MakeErrorArg(1)}, "%n %p %f %*d"},
      {"tail %", {}, "tail %"},
      {"%99999d", {MakeErrorArg(1)}, "%99999d"},
  };
  for (const Case& c : cases) {
    char buf[256];
    FormatErrorText(buf, sizeof buf, c.fmt, c.args.data(), c.args.size());
    EXPECT_STREQ(buf, c.want) << c.fmt;
  }
}

TEST(ErrorFormat, StaysInsideTheBuffer) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  ErrorArg a = MakeErrorArg("a long string that does not fit");
  EXPECT_EQ(FormatErrorText(buf, 6, "%s", &a, 1), 5u);
  EXPECT_STREQ(buf, "a lon");
  EXPECT_EQ(buf[6], 'x');
  EXPECT_EQ(Fmt("%1024d", {MakeErrorArg(1)}).size(), 255u);
}

class ErrorReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    DebugMode = 0;
  }
  void TearDown() override {
    SetScriptLocationProvider(nullptr);
    ResetErrorReporting();
    RemoveFakeNotices();
    DebugMode = 0;
  }
  static void Install(const std::vector<kxw::ErrorTextEntry>& entries, int64_t declared = -1) {
    std::vector<uint8_t> image = kxw::ErrorTextFile(entries, declared);
    auto* data = static_cast<uint8_t*>(std::malloc(image.size()));
    std::memcpy(data, image.data(), image.size());
    ASSERT_EQ(InstallErrorTextImage(data, static_cast<uint32_t>(image.size())), 0);
  }
};

TEST_F(ErrorReportTest, FirstErrorOnlyShowsTheDialogAndSeverityGoesToStopFlag) {
  RaiseError(100010, 1);
  EXPECT_EQ(StopFlag.load(), 1);
  RaiseErrorF(104060, 0, "b.png");
  EXPECT_EQ(StopFlag.load(), 0);  // a severity-0 error clears a pending stop
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 100010);
  EXPECT_EQ(seen[0].text, Utf8ToCp932("メモリ不足です。"));
  EXPECT_EQ(seen[0].caption, "Kestrix Debug Info.");
}

// The shell shows a cursor hidden by keyboard play before the dialog; only shown dialogs ask for it.
int cursor_requests = 0;
size_t notices_at_request = 0;
void CountCursorRequest() {
  ++cursor_requests;
  notices_at_request = TheFakeNotices.seen.size();
}
void NoPacing() {}

TEST_F(ErrorReportTest, TheShellShowsTheCursorBeforeTheDialog) {
  const ShellHookTable hooks = {CountCursorRequest, NoPacing};
  SetShellHooks(&hooks);
  cursor_requests = 0;
  RaiseError(100010, 0);
  EXPECT_EQ(cursor_requests, 1);
  EXPECT_EQ(notices_at_request, 0u) << "the cursor comes before the dialog";
  RaiseError(100010, 0);  // not shown again
  EXPECT_EQ(cursor_requests, 1);
  SetShellHooks(nullptr);
  ResetErrorReporting();
  RaiseError(100010, 0);  // without a shell the dialog still shows
  EXPECT_EQ(cursor_requests, 1);
  EXPECT_EQ(TheFakeNotices.Take().size(), 2u);
}

TEST_F(ErrorReportTest, BuiltInTextsWinOverTheFile) {
  Install({{104060, "file text"}, {555001, "from the file %d"}});
  RaiseErrorF(104060, 1, "a.png");
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, Utf8ToCp932("[a.png]ファイルが\n存在しません。"));
  EXPECT_STREQ(GetErrorText(555001), "from the file %d");
  EXPECT_EQ(std::string(GetErrorText(555002)),
            Utf8ToCp932("[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。"));
}

TEST_F(ErrorReportTest, FileTextsAreNeverPrintfFormats) {
  // A hostile text with conversions that have no argument must print as it stands.
  Install({{555003, "%s%s%s%n%d [%s]"}});
  RaiseErrorF(555003, 1, "only");
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, "only%s%s%n%d [%s]");
}

TEST_F(ErrorReportTest, ErrorTextFileBounds) {
  // A file that announces more records than it holds keeps the whole ones; the first match wins.
  Install({{1, "one"}, {2, "two"}, {1, "again"}}, 1000);
  EXPECT_STREQ(GetErrorText(1), "one");
  EXPECT_STREQ(GetErrorText(2), "two");
  // A record without its NUL is not read past the end.
  std::vector<uint8_t> image = kxw::ErrorTextFile({{3, "three"}});
  image.pop_back();
  auto* data = static_cast<uint8_t*>(std::malloc(image.size()));
  std::memcpy(data, image.data(), image.size());
  ASSERT_EQ(InstallErrorTextImage(data, static_cast<uint32_t>(image.size())), 0);
  EXPECT_NE(std::string(GetErrorText(3)), "three");
  // Too short for the header: refused, the table stays.
  auto* tiny = static_cast<uint8_t*>(std::malloc(4));
  EXPECT_EQ(InstallErrorTextImage(tiny, 4), -1);
  // More than 256 records: the first 256 are kept.
  std::vector<kxw::ErrorTextEntry> many;
  for (int i = 0; i < 300; ++i) many.push_back({1000 + i, "t" + std::to_string(i)});
  Install(many);
  EXPECT_STREQ(GetErrorText(1255), "t255");
  EXPECT_NE(std::string(GetErrorText(1256)), "t256");
}

bool AtLine12(ScriptLocation* out) {
  out->file = "s\\a.txt";
  out->line = 12;
  return true;
}
bool NoThread(ScriptLocation*) { return false; }

TEST_F(ErrorReportTest, ScriptHeaderAndEditorButton) {
  Install({{101300, "bad %s"}});
  DebugMode = 1;
  SetScriptLocationProvider(AtLine12);
  RaiseScriptErrorF(101300, 1, "arg");
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, Utf8ToCp932("[対象ファイル]\ns\\a.txt\n\n[場所]\n12 行目\n\n[内容]\n\nbad arg"));
  EXPECT_EQ(seen[0].body, "bad arg");
  EXPECT_EQ(seen[0].script_file, "s\\a.txt");
  EXPECT_EQ(seen[0].line, 12);
  EXPECT_EQ(seen[0].editor_button, static_cast<uint8_t>(EditorButton::kEnabled));
  EXPECT_STREQ(ErrorLocation.file, "s\\a.txt");
  EXPECT_EQ(ErrorLocation.line, 12);
  // A plain error afterwards forgets the location.
  RaiseError(100010, 1);
  EXPECT_EQ(ErrorLocation.file, nullptr);
  EXPECT_EQ(ErrorLocation.line, 1);
}

TEST_F(ErrorReportTest, NoThreadMeansNoHeaderAndADisabledEditorButton) {
  DebugMode = 1;
  SetScriptLocationProvider(NoThread);
  RaiseScriptError(100010, 1);
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, Utf8ToCp932("メモリ不足です。"));
  EXPECT_EQ(seen[0].editor_button, static_cast<uint8_t>(EditorButton::kDisabled));
}

TEST_F(ErrorReportTest, OutsideDebugModeTheEditorButtonIsAbsent) {
  SetScriptLocationProvider(AtLine12);
  RaiseScriptError(100010, 1);
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].editor_button, static_cast<uint8_t>(EditorButton::kAbsent));
}

TEST_F(ErrorReportTest, ErrorBoxFormatsItsArguments) {
  ErrorBox("Caption", "X=%d, Y=%d %s", 9000, 10, "ok");
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].kind, RecordedNotice::kNotice);
  EXPECT_EQ(seen[0].caption, "Caption");
  EXPECT_EQ(seen[0].text, "X=9000, Y=10 ok");
}

// A game folder holding s\a.txt and a desktop whose default program for it is an editor named
// TeraPad.exe that writes its arguments to a file.
class EditorJumpTest : public ErrorReportTest {
 protected:
  void SetUp() override {
    ErrorReportTest::SetUp();
    char tmpl[] = "/tmp/kx_editor_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    for (const char* d : {"/game", "/game/s", "/bin"}) ASSERT_EQ(mkdir((root_ + d).c_str(), 0700), 0);
    Write("/game/s/a.txt", "text\n");
    Write("/bin/TeraPad.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + root_ + "/args.tmp && mv " + root_ +
                                  "/args.tmp " + root_ + "/args\n");
    ASSERT_EQ(chmod((root_ + "/bin/TeraPad.exe").c_str(), 0700), 0);
    InstallFakeDefaultApps();
    TheFakeDefaultApps.program = root_ + "/bin/TeraPad.exe";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    cwd_ = cwd;
    ASSERT_EQ(chdir((root_ + "/game").c_str()), 0);
    AppendedPack.program_folder = root_ + "/game";
  }
  void TearDown() override {
    AppendedPack = AppendedPackInfo{};
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    RemoveFakeDefaultApps();
    std::system(("rm -rf " + root_).c_str());
    ErrorReportTest::TearDown();
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ + name) << text; }
  std::string Args() {
    std::ifstream in(root_ + "/args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string root_, cwd_;
};

TEST_F(EditorJumpTest, TheRegisteredEditorOpensTheScriptAtItsLine) {
  const pid_t pid = StartScriptEditor("S\\A.TXT", 12);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(Args(), "/jl=12\n" + root_ + "/game/s/a.txt\n");
  // The desktop was asked about the script's own file.
  EXPECT_EQ(TheFakeDefaultApps.Take(), std::vector<std::string>{root_ + "/game/s/a.txt"});
  EXPECT_EQ(StartScriptEditor(nullptr, 12), -1);
  // A script outside the folders the engine reads from is not opened, by any spelling.
  Write("/outside.txt", "secret\n");
  SetWriteRoots({root_ + "/game"});
  SetReadRoots({});
  EXPECT_EQ(StartScriptEditor("..\\outside.txt", 12), -1);
  EXPECT_EQ(StartScriptEditor((root_ + "/outside.txt").c_str(), 12), -1);
  EXPECT_TRUE(TheFakeDefaultApps.Take().empty());
  ResetPathRoots();
  // Without a program for the file nothing starts.
  TheFakeDefaultApps.program.clear();
  EXPECT_EQ(StartScriptEditor("S\\A.TXT", 12), -1);
}

TEST_F(EditorJumpTest, TheDialogsEditorButtonStartsTheEditor) {
  DebugMode = 1;
  SetScriptLocationProvider(AtLine12);
  TheFakeNotices.press_editor = true;
  RaiseScriptError(100010, 1);
  // The editor runs on its own; wait (boundedly) for the file it writes.
  for (int i = 0; i < 3000 && access((root_ + "/args").c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(Args(), "/jl=12\n" + root_ + "/game/s/a.txt\n");
}

// A script that is a link leading out of the game, a FIFO or a device is no script to open: the
// desktop is not asked about it and no editor starts.
TEST_F(EditorJumpTest, AScriptThatIsNoPlainFileOfTheGameIsNotOpened) {
  Write("/outside.txt", "secret\n");
  SetWriteRoots({root_ + "/game"});
  SetReadRoots({});
  for (const OddFileCase& c : kOddFiles) {
    const std::string path = root_ + "/game/s/odd.txt";
    unlink(path.c_str());
    if (!MakeOddFile(c.kind, path, root_ + "/outside.txt")) {
      EXPECT_EQ(c.kind, OddFile::kDevice) << c.what;  // only a device may need rights the test lacks
      continue;
    }
    ForgetHostPathCache();
    EXPECT_EQ(StartScriptEditor("s\\odd.txt", 12), -1) << c.what;
    EXPECT_TRUE(TheFakeDefaultApps.Take().empty()) << c.what;
  }
  // The honest script beside them still opens.
  const pid_t pid = StartScriptEditor("s\\a.txt", 3);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(Args(), "/jl=3\n" + root_ + "/game/s/a.txt\n");
  ResetPathRoots();
}

TEST(EditorArguments, Table) {
  using V = std::vector<std::string>;
  struct Case {
    const char* program;
    V want;
  };
  // The path stays one argument, whatever it holds; the line forms put it in as it is.
  const char* path = "/g/my s/a \"b\" %l.txt";
  const std::string p = path;
  const Case cases[] = {
      {"C:\\Program Files\\TeraPad\\TeraPad.exe", {"/jl=12", p}},
      {"terapad.EXE", {"/jl=12", p}},
      {"/usr/bin/apsaly.exe", {"/j12", p}},
      {"EmEditor.exe", {p, "/l", "12"}},
      {"GinnieFE.exe", {p, "/r12"}},
      {"JmEdit2.exe", {p + "/12"}},
      {"K2Editor.exe", {p, "/j12"}},
      {"MIW.exe", {p + "+12"}},
      {"QXW32.exe", {"-J12", p}},
      {"tepa.exe", {"/j12", p}},
      {"whinny.exe", {p + "/12"}},
      {"sakura.exe", {p, "-Y=12"}},
      {"hidemaru.exe", {"/j12", p}},
      {"gedit", {p}},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildEditorArguments(c.program, path, 12), c.want) << c.program;
}

// Script names that an editor's command line would take apart: each reaches the editor as one
// argument, its absolute real path, beside the line form of the editor.
TEST_F(EditorJumpTest, TheScriptReachesTheEditorAsOnePath) {
  struct Case {
    const char* editor;
    const char* name;
  };
  const Case cases[] = {
      {"TeraPad.exe", "m.txt -c \"!sh kx\""},
      {"TeraPad.exe", "-c.txt"},
      {"TeraPad.exe", "two words.txt"},
      {"TeraPad.exe", "it's \"quoted\".txt"},
      {"MIW.exe", "m.txt -c \"!sh kx\""},
      {"MIW.exe", "--help"},
      {"vim", "-c !sh kx.txt"},
      {"vim", "+!sh \"x\" y.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.editor) + " " + c.name);
    const std::string editor = root_ + "/bin/" + c.editor;
    Write("/bin/" + std::string(c.editor), "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + root_ + "/args.tmp && mv " + root_ +
                                               "/args.tmp " + root_ + "/args\n");
    ASSERT_EQ(chmod(editor.c_str(), 0700), 0);
    TheFakeDefaultApps.program = editor;
    Write("/game/s/" + std::string(c.name), "text\n");
    std::remove((root_ + "/args").c_str());
    const pid_t pid = StartScriptEditor(("S\\" + std::string(c.name)).c_str(), 7);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
    const std::string script = root_ + "/game/s/" + c.name;
    const std::string want = std::string(c.editor) == "TeraPad.exe" ? "/jl=7\n" + script + "\n"
                             : std::string(c.editor) == "MIW.exe"   ? script + "+7\n"
                                                                    : script + "\n";
    EXPECT_EQ(Args(), want);
  }
}

TEST_F(ErrorReportTest, SevereErrorsAreCountedEvenWhenNotShown) {
  RaiseError(100010, 0);
  EXPECT_EQ(FatalErrorCount.load(), 0u);
  RaiseErrorF(104060, 1, "a.png");
  RaiseErrorF(104060, 1, "b.png");
  EXPECT_EQ(FatalErrorCount.load(), 2u);
  EXPECT_EQ(TheFakeNotices.Take().size(), 1u);
}

}  // namespace
