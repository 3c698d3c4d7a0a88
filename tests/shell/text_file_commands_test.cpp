// The text-file commands through writer-made scripts: fields read into a string array, fields and
// lines counted, quotes, line ends, blank lines, names that do not fit, and files outside the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/host_command_fixture.h"
#include "support/test_folder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr uint16_t kArray = 1000;
constexpr uint16_t kCount = 1001;

class TextFileTest : public HostCommandTest {
 protected:
  // Reads `text` (as data\list.csv) with line `line` selected (0: absent) into a fresh array; the
  // elements written, up to the first one still "-".
  std::vector<std::string> Read(const std::string& text, int64_t line = 0) {
    AddText("data\\list.csv", text);
    std::vector<kxw::ArgSpec> args = {StrArg(kw::kTextFile, "DATA/List.csv"), Arg(kw::kTextArray, Ref(kArray))};
    if (line != 0) args.push_back(IntArg(kw::kTextLine, line));
    EXPECT_EQ(RunGame({StrArray(kArray, 16)}, [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kTextFileRead, args); }), 0);
    std::vector<std::string> out;
    for (int i = 0; i < 16 && Str(kArray, i) != "-"; ++i) out.push_back(Str(kArray, i));
    return out;
  }
  // Counts `text` with the keywords given (line < 0: keyword 1 absent).
  int64_t Count(const std::string& text, bool fields, int64_t line) {
    AddText("list.csv", text);
    std::vector<kxw::ArgSpec> args = {StrArg(kw::kTextFile, "list.csv"), Arg(kw::kTextCountInto, Ref(kCount))};
    if (fields) args.push_back(IntArg(kw::kTextArray, 1));
    if (line >= 0) args.push_back(IntArg(kw::kTextLine, line));
    EXPECT_EQ(RunGame({IntVar(kCount, -7)}, [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kTextFileCount, args); }), 0);
    return Int(kCount);
  }
};

using Fields = std::vector<std::string>;

TEST_F(TextFileTest, ReadsFieldsLineByLine) {
  struct Case {
    std::string text;
    int64_t line;
    Fields expected;
  };
  const std::vector<Case> cases = {
      {"a,b,c\r\nx,y", 0, {"a", "b", "c", "x", "y", ""}},
      {"a,b,c\r\nx,y\r\n", 0, {"a", "b", "c", "x", "y", "", ""}},
      {"a,b,c\nx,y\rp,q", 2, {"x", "y"}},
      {"a,b,c\r\nx,y", 3, {""}},
      // A word without a comma stores nothing; a line of blanks stores one empty text.
      {"word\r\n  \t\r\nm,n", 0, {"", "m", "n", ""}},
      // Commas inside double quotes stay in the field, quotes included; blanks before a field go.
      {"\"p,q\",  r", 0, {"\"p,q\"", "r", ""}},
      // The double-quote state ends with the line, the single-quote state does not.
      {"\"a,b\nc,d", 0, {"c", "d", ""}},
      {"'a,b\nc,d", 0, {""}},
      // The second byte of a two-byte character is never a comma or a quote.
      {"\x83\x2C,z", 0, {"\x83\x2C", "z", ""}},
      // A lead byte at the very end is one byte.
      {"k,\x83", 0, {"k", "\x83", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(c.text, c.line), c.expected);
    ResetScriptRuntime();
  }
}

TEST_F(TextFileTest, CountsFieldsAndLines) {
  struct Case {
    std::string text;
    bool fields;
    int64_t line;
    int64_t expected;
  };
  const std::vector<Case> cases = {
      {"a,b,c\r\nx,y", true, -1, 5},
      {"a,b,c\r\nx,y", true, 2, 2},
      {"a,b,c\r\nx,y", true, 0, 5},
      {"a,b,c\r\nx,y", false, 9, 2},
      {"a,b,c\r\nx,y\r\n", false, 9, 3},
      {"word", true, -1, 1},
      {"   \r\n\t", true, -1, 0},
      {"\"p,q\",r", true, -1, 2},
      {"", false, 1, 1},
      {",", true, -1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.fields ? " fields" : " lines"));
    EXPECT_EQ(Count(c.text, c.fields, c.line), c.expected);
    ResetScriptRuntime();
  }
}

TEST_F(TextFileTest, LongFieldIsCutAtACharacterBoundary) {
  std::string text(4094, 'a');
  text += "\x82\xA0,z";
  const Fields got = Read(text);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], std::string(4094, 'a'));
  EXPECT_EQ(got[1], "z");
}

TEST_F(TextFileTest, MissingFileAndOverlongNameEndTheTurnWithTheReadersError) {
  EXPECT_EQ(RunGame({StrArray(kArray, 4)},
                    [&](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kTextFileRead, {StrArg(kw::kTextFile, "none.csv"), Arg(kw::kTextArray, Ref(kArray))});
                    }),
            104060);
  ResetScriptRuntime();
  // A name longer than the command's buffer is refused, never cut to a shorter name that exists.
  const std::string long_name = std::string(262, 'n');
  AddText(long_name.substr(0, 200), "a,b");
  EXPECT_EQ(
      RunGame({StrArray(kArray, 4)},
              [&](kxw::ScriptWriter& s) {
                s.Cmd(cmd::kTextFileRead, {StrArg(kw::kTextFile, long_name + "x"), Arg(kw::kTextArray, Ref(kArray))});
              }),
      104060);
  EXPECT_EQ(Str(kArray, 0), "-");
}

// A file outside the game's folders reads as a missing one, however the script names it: by an
// absolute path, through "..", or through a link the game ships.
TEST_F(TextFileTest, FilesOutsideTheGameReadAsMissing) {
  std::string outside, unused;
  ASSERT_TRUE(MakeTestFolder("kx_secret_", &outside, &unused));
  kxw::WriteBytesFile(outside + "/secret.csv", {'s', ',', 'x'});
  ASSERT_EQ(symlink(outside.c_str(), HostOf("link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret.csv").c_str(), HostOf("direct.csv").c_str()), 0);
  const std::string name = outside.substr(outside.rfind('/') + 1);
  for (const std::string& path : {outside + "/secret.csv", "..\\" + name + "\\secret.csv",
                                  std::string("link\\secret.csv"), std::string("direct.csv")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(RunGame({StrArray(kArray, 4), IntVar(kCount, -7)},
                      [&](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kTextFileRead, {StrArg(kw::kTextFile, path), Arg(kw::kTextArray, Ref(kArray))});
                      }),
              104060);
    EXPECT_EQ(Str(kArray, 0), "-");
    ResetScriptRuntime();
    EXPECT_EQ(RunGame({IntVar(kCount, -7)},
                      [&](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kTextFileCount, {StrArg(kw::kTextFile, path), IntArg(kw::kTextArray, 1),
                                                    Arg(kw::kTextCountInto, Ref(kCount))});
                      }),
              104060);
    EXPECT_EQ(Int(kCount), -7);
    ResetScriptRuntime();
  }
  std::filesystem::remove_all(outside);
}

TEST_F(TextFileTest, ReadsFromAPack) {
  const kxw::PackImage pack = kxw::BuildPack({{"data\\list.csv", {'1', ',', '2'}, true}});
  ASSERT_TRUE(kxw::WritePackFile(folder_ + "/extra.kxp", pack));
  EXPECT_EQ(
      RunGame(
          {StrArray(kArray, 4), IntVar(kCount)},
          [&](kxw::ScriptWriter& s) {
            s.Cmd(cmd::kTextFileRead, {StrArg(kw::kTextFile, "data\\list.csv"), Arg(kw::kTextArray, Ref(kArray))});
            s.Cmd(cmd::kTextFileCount, {StrArg(kw::kTextFile, "data\\list.csv"), IntArg(kw::kTextArray, 1),
                                        Arg(kw::kTextCountInto, Ref(kCount))});
          },
          true),
      0);
  EXPECT_EQ(Str(kArray, 0), "1");
  EXPECT_EQ(Str(kArray, 1), "2");
  EXPECT_EQ(Int(kCount), 2);
}

}  // namespace
