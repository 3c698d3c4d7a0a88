// The file command and the file query through writer-made scripts: CGs saved as pictures, folder
// chains, copies, deleting save data, the run-time file lists and the queries, and reads and writes
// kept inside the game's folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/bmp_decoder.h"
#include "image/jpeg_decoder.h"
#include "image/png_decoder.h"
#include "shell/host_command_fixture.h"
#include "support/test_folder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::ArgSpec;

// Ids of the integer, text and float variables that every run declares. They start at -9, "old"
// and -9.0, values that no check below expects, so a result that was never written shows up as a
// failure.
constexpr uint16_t kOut = 1000;
constexpr uint16_t kText = 1001;
constexpr uint16_t kFloat = 1002;

// Each test writes a small script, runs it to its end through RunGame, and then looks at what is
// left in the game folder, in the variables or in the run-time lists. The value returned is 0 for
// a run without a script error, otherwise the error's number.
class FileCommandTest : public HostCommandTest {
 protected:
  void SetUp() override {
    HostCommandTest::SetUp();
    // The picture is 6 pixels wide, which is the width every decoded save is checked against. The
    // file also counts as one of the regular files in the test that looks for leftovers.
    AddFile("img.bmp", Bmp(6, 4, 0x204060));
  }
  // Runs file commands after making the CG "pic" from img.bmp.
  int32_t Files(const std::vector<std::vector<ArgSpec>>& commands, bool as_pack = false) {
    // All the commands run in one script and in the given order, so a later command can build on
    // an earlier one, such as a copy into a folder just made. The result speaks for the whole
    // list.
    return RunGame(
        {IntVar(kOut, -9), StrVar(kText, "old"), FloatVar(kFloat, -9.0)},
        [&](kxw::ScriptWriter& s) {
          // This comes first in every script, even for an empty list, so img.bmp must be loadable
          // or the run fails before any file command.
          s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "pic"), StrArg(kw::kCgFile, "img"), IntArg(kw::kCgOrder, 1)});
          for (const std::vector<ArgSpec>& c : commands) s.Cmd(cmd::kFile, c);
        },
        as_pack);
  }
  int32_t Query(std::vector<ArgSpec> query, uint16_t into = kOut, bool as_pack = false) {
    // The query is taken by value, so adding the destination here leaves the callers' case tables
    // as they were. It goes last, which keeps the order of the caller's own keywords; that order
    // can decide the answer.
    query.push_back(Arg(kw::kQueryInto, Ref(into)));
    return RunGame(
        {IntVar(kOut, -9), StrVar(kText, "old"), FloatVar(kFloat, -9.0)},
        [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kFileQuery, query); }, as_pack);
  }
  // Decodes a saved picture into a CG record; its width, or -1.
  static int32_t DecodedWidth(const std::string& host, int (*decode)(const uint8_t*, size_t, CgRecord*, const char*)) {
    const std::string bytes = ReadAll(host);
    CgRecord record{};
    // An empty read is turned away before the decoder is called. The caller names the decoder, so
    // a good width vouches for the format of the content and not just for the extension.
    if (bytes.empty() || decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &record, "t") != 0) {
      return -1;
    }
    // The width is taken out before the pixels are released, because the record is a local and
    // nothing else would free them.
    const int32_t w = static_cast<int32_t>(record.width);
    FreeCgPixels(record.pixels);
    return w;
  }
};

TEST_F(FileCommandTest, SavesACgInEachFormatWithItsExtension) {
  // The first save names no format and still becomes a PNG; its ending is recognised in capitals,
  // so none is added. The qualities 150 and -4 are out of range and must still give readable JPEG
  // files. "shot" is saved twice under one name without a clash, since each format brings its own
  // extension.
  EXPECT_EQ(
      Files({
          {StrArg(kw::kFileA, "Shot.PNG"), StrArg(kw::kFileCg, "pic")},
          {StrArg(kw::kFileA, "shot"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFileJpeg, 1),
           IntArg(kw::kFileQuality, 150)},
          {StrArg(kw::kFileA, "shot"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFileBmp, 1)},
          // JPEG wins over PNG, PNG over BMP.
          {StrArg(kw::kFileA, "both"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFileBmp, 1), IntArg(kw::kFilePng, 1)},
          {StrArg(kw::kFileA, "all"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFilePng, 1), IntArg(kw::kFileJpeg, 1),
           IntArg(kw::kFileQuality, -4)},
      }),
      0);
  EXPECT_EQ(DecodedWidth(HostOf("shot.png"), DecodePng), 6);
  EXPECT_FALSE(Exists(HostOf("shot.png.png")));
  EXPECT_EQ(DecodedWidth(HostOf("shot.jpg"), DecodeJpeg), 6);
  EXPECT_EQ(DecodedWidth(HostOf("shot.bmp"), DecodeBmp), 6);
  EXPECT_EQ(DecodedWidth(HostOf("both.png"), DecodePng), 6);
  EXPECT_EQ(DecodedWidth(HostOf("all.jpg"), DecodeJpeg), 6);
}

// The extension counts only at the very end of A: inside a longer ending, or followed by another, it
// is added.
TEST_F(FileCommandTest, AnExtensionThatIsNotTheLastGetsTheRealOneAdded) {
  // The delete below names "keep.sd.bak", which does not end in ".sd", so it reaches
  // "keep.sd.bak.sd". The file with exactly the given name is there to show that it is left alone.
  AddText("keep.sd.bak.sd", "save");
  AddText("keep.sd.bak", "keep");
  // "mypng" ends in the right letters but without the dot, so it becomes "mypng.png", just as
  // "shot.pngx" becomes "shot.pngx.png".
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "shot.pngx"), StrArg(kw::kFileCg, "pic")},
                   {StrArg(kw::kFileA, "old.png.bak"), StrArg(kw::kFileCg, "pic")},
                   {StrArg(kw::kFileA, "mypng"), StrArg(kw::kFileCg, "pic")},
                   {StrArg(kw::kFileA, "keep.sd.bak"), IntArg(kw::kFileDelete, 1)}}),
            0);
  EXPECT_EQ(DecodedWidth(HostOf("shot.pngx.png"), DecodePng), 6);
  EXPECT_EQ(DecodedWidth(HostOf("old.png.bak.png"), DecodePng), 6);
  EXPECT_EQ(DecodedWidth(HostOf("mypng.png"), DecodePng), 6);
  EXPECT_FALSE(Exists(HostOf("shot.pngx")));
  EXPECT_FALSE(Exists(HostOf("keep.sd.bak.sd")));
  EXPECT_EQ(ReadAll(HostOf("keep.sd.bak")), "keep");
}

TEST_F(FileCommandTest, JpegQualityIsClamped) {
  // The same picture is saved at both limits and beyond them: 150 has to act as 100, and -20 as 1.
  // Comparing whole files works because equal pixels at equal quality give equal bytes.
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "q100"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFileJpeg, 1),
                    IntArg(kw::kFileQuality, 100)},
                   {StrArg(kw::kFileA, "q150"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFileJpeg, 1),
                    IntArg(kw::kFileQuality, 150)},
                   {StrArg(kw::kFileA, "q1"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFileJpeg, 1),
                    IntArg(kw::kFileQuality, 1)},
                   {StrArg(kw::kFileA, "q0"), StrArg(kw::kFileCg, "pic"), IntArg(kw::kFileJpeg, 1),
                    IntArg(kw::kFileQuality, -20)}}),
            0);
  EXPECT_EQ(ReadAll(HostOf("q150.jpg")), ReadAll(HostOf("q100.jpg")));
  EXPECT_EQ(ReadAll(HostOf("q0.jpg")), ReadAll(HostOf("q1.jpg")));
  // Without this check an encoder that ignored the quality altogether would pass the two
  // comparisons above.
  EXPECT_NE(ReadAll(HostOf("q1.jpg")), ReadAll(HostOf("q100.jpg")));
}

TEST_F(FileCommandTest, MissingCgOrFolderFails) {
  // The two failures have their own numbers: 101250 when the CG name is unknown, 100230 when the
  // folder in front of the name does not exist.
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "x"), StrArg(kw::kFileCg, "nothing")}}), 101250);
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "x"), StrArg(kw::kFileCg, "nofolder/pic")}}), 100230);
  EXPECT_FALSE(Exists(HostOf("x.png")));
}

TEST_F(FileCommandTest, FolderChainsCopiesAndSaveDeletion) {
  // Two files that differ only in ".sd" show which one a delete of "data\save01" takes: the
  // extension is added, so save01.sd goes and save01 stays.
  AddText("data\\save01.sd", "save");
  AddText("data\\save01", "keep");
  AddText("note.txt", "content");
  // The order matters here. The chain a/b/c must exist before the copy into it, and the copy is
  // then what keeps it from being empty. Deleting "a\b" is refused because c is inside, yet the
  // script still ends with 0, so only the checks on disk tell the outcomes apart. "e\" shows that
  // a trailing separator does not stop a folder from being deleted.
  EXPECT_EQ(Files({{StrArg(kw::kFileFolder, "a/B/c"), IntArg(kw::kFileMakeFolder, 1)},
                   {StrArg(kw::kFileA, "note.txt"), StrArg(kw::kFileB, "a\\b\\c\\copy.txt"), IntArg(kw::kFileCopy, 1)},
                   {StrArg(kw::kFileA, "data\\save01"), IntArg(kw::kFileDelete, 1)},
                   // Only an empty folder goes.
                   {StrArg(kw::kFileFolder, "a\\b"), IntArg(kw::kFileDelete, 1)},
                   {StrArg(kw::kFileFolder, "e"), IntArg(kw::kFileMakeFolder, 1)},
                   {StrArg(kw::kFileFolder, "e\\"), IntArg(kw::kFileDelete, 1)}}),
            0);
  EXPECT_TRUE(IsFolder(HostOf("a/b/c")));
  EXPECT_EQ(ReadAll(HostOf("a/b/c/copy.txt")), "content");
  EXPECT_FALSE(Exists(HostOf("data/save01.sd")));
  EXPECT_EQ(ReadAll(HostOf("data/save01")), "keep");
  EXPECT_TRUE(IsFolder(HostOf("a/b")));
  EXPECT_FALSE(Exists(HostOf("e")));
}

TEST_F(FileCommandTest, CopyOntoItselfKeepsTheContentAndAFailedCopyKeepsTheTarget) {
  AddText("same.txt", "precious");
  AddText("target.txt", "old target");
  // "SAME.TXT" is the same file as the source because names match without regard to case; emptying
  // the target before reading would lose the content. The second copy has no source, which is not
  // a script error but must leave the target alone.
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "same.txt"), StrArg(kw::kFileB, "SAME.TXT"), IntArg(kw::kFileCopy, 1)},
                   {StrArg(kw::kFileA, "missing.txt"), StrArg(kw::kFileB, "target.txt"), IntArg(kw::kFileCopy, 1)}}),
            0);
  EXPECT_EQ(ReadAll(HostOf("same.txt")), "precious");
  EXPECT_EQ(ReadAll(HostOf("target.txt")), "old target");
  // No temporary file is left beside the target.
  size_t files = 0;
  // The iterator does not descend into folders, so this counts just the files directly in the game
  // folder, where a leftover from either copy would make a fourth.
  for (const auto& e : std::filesystem::directory_iterator(folder_)) files += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 3u);  // img.bmp, same.txt, target.txt
}

TEST_F(FileCommandTest, OverlongNamesAreRefused) {
  AddText("note.txt", "content");
  // 258 letters, a separator and one more letter make 260 characters. Unlike a copy that fails on
  // disk, which returns 0, a name of this length stops the script with an error.
  const std::string long_target = std::string(258, 't') + "\\x";
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "note.txt"), StrArg(kw::kFileB, long_target), IntArg(kw::kFileCopy, 1)}}),
            104060);
}

// Writes that would leave the game's folders fail as the system call would, and touch nothing there.
TEST_F(FileCommandTest, WritesStayInsideTheAllowedFolders) {
  std::string outside, unused;
  ASSERT_TRUE(MakeTestFolder("kx_sentinel_", &outside, &unused));
  AddText("note.txt", "content");
  // A path through this link looks as if it stays in the game folder, so checking the text of the
  // path alone would let it pass.
  ASSERT_EQ(symlink(outside.c_str(), HostOf("link").c_str()), 0);
  std::filesystem::create_directories(HostOf("savech"));
  const std::string outside_engine = outside;  // "/tmp/kx_sentinel_..."; '\' or '/' are both separators
  // The last component is enough for the ".." spellings, which climb from the game folder to its
  // parent and come down again into this neighbour.
  const std::string name = outside.substr(outside.rfind('/') + 1);
  // The ways out are, in order: up with "..", an absolute path with backslashes, the same with
  // host separators, through a link, into a real folder and back up past the game folder, and the
  // link itself as the target.
  const std::vector<std::string> escapes = {
      "..\\" + name + "\\x",
      "\\tmp\\" + name + "\\x",
      outside_engine + "/x",
      "link\\x",
      "savech\\..\\..\\" + name + "\\x",
      "link",
  };
  for (const std::string& target : escapes) {
    SCOPED_TRACE(target);
    // Both refusals end with 0, as other failed copies do, so the proof is that the outside folder
    // is still empty further down.
    EXPECT_EQ(Files({{StrArg(kw::kFileA, "note.txt"), StrArg(kw::kFileB, target), IntArg(kw::kFileCopy, 1)},
                     {StrArg(kw::kFileFolder, target + "\\deep"), IntArg(kw::kFileMakeFolder, 1)}}),
              0);
    // A picture outside: "File Create Error." and the command fails.
    EXPECT_EQ(Files({{StrArg(kw::kFileA, target + "\\p"), StrArg(kw::kFileCg, "pic")}}), 0);
    bool create_error = false;
    // Other notices may have been recorded too, so one with this text among them is enough.
    for (const RecordedNotice& n : TheFakeNotices.Take()) create_error |= n.text == "File Create Error.";
    EXPECT_TRUE(create_error);
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    ResetScriptRuntime();
  }
  // A file outside that a delete would reach stays too.
  kxw::WriteBytesFile(outside + "/victim.sd", {'v'});
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "link\\victim"), IntArg(kw::kFileDelete, 1)},
                   {StrArg(kw::kFileA, "..\\" + name + "\\victim"), IntArg(kw::kFileDelete, 1)}}),
            0);
  EXPECT_TRUE(Exists(outside + "/victim.sd"));
  // Inside paths still work, also through a folder that only ".." leads back into.
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "note.txt"), StrArg(kw::kFileB, "savech\\..\\in.txt"), IntArg(kw::kFileCopy, 1)},
                   {StrArg(kw::kFileA, "savech\\shot"), StrArg(kw::kFileCg, "pic")}}),
            0);
  EXPECT_EQ(ReadAll(HostOf("in.txt")), "content");
  EXPECT_TRUE(Exists(HostOf("savech/shot.png")));
  // This folder lies beside the game folder and not in it, so the test removes it itself.
  std::filesystem::remove_all(outside);
}

// Files outside the game's folders are not there for the commands that read: a copy does not take
// them as its source, and the queries answer as for a missing file, by any spelling of the path.
TEST_F(FileCommandTest, ReadsStayInsideTheGamesFolders) {
  std::string outside, unused;
  ASSERT_TRUE(MakeTestFolder("kx_secret_", &outside, &unused));
  // Six bytes, so a size that leaked out would read 6, which differs from both the expected 0 and
  // the 3 bytes of the game's own file.
  kxw::WriteBytesFile(outside + "/secret.txt", {'s', 'e', 'c', 'r', 'e', 't'});
  std::filesystem::create_directories(outside + "/inner");
  ASSERT_EQ(symlink(outside.c_str(), HostOf("link").c_str()), 0);
  // Here the link is the last component and points straight at a file, whereas "link" above leads
  // out through a folder.
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), HostOf("a_secret.txt").c_str()), 0);
  AddText("b_own.txt", "own");
  const std::string name = outside.substr(outside.rfind('/') + 1);
  const std::vector<std::string> sources = {outside + "/secret.txt", "..\\" + name + "\\secret.txt", "link\\secret.txt",
                                            "a_secret.txt"};
  for (const std::string& source : sources) {
    SCOPED_TRACE(source);
    // The refusal looks like a missing source: the script goes on with 0, and no target appears,
    // not even an empty one.
    EXPECT_EQ(Files({{StrArg(kw::kFileA, source), StrArg(kw::kFileB, "copied.txt"), IntArg(kw::kFileCopy, 1)}}), 0);
    EXPECT_FALSE(Exists(HostOf("copied.txt")));
    ResetScriptRuntime();
    for (const uint8_t what : {kw::kQueryExists, kw::kQuerySize}) {
      EXPECT_EQ(Query({StrArg(kw::kQueryFile, source), IntArg(what, 1)}), 0);
      // The variable started at -9, so 0 means the query did answer, and answered that nothing is
      // there.
      EXPECT_EQ(Int(kOut), 0);
      ResetScriptRuntime();
    }
  }
  struct Case {
    std::vector<ArgSpec> query;
    int64_t expected;
  };
  // Wildcards are tried both in an outside folder and through the link, for files and for folders.
  // In the last case "?_*.txt" fits a_secret.txt and b_own.txt; the first leads outside and is
  // skipped, so the size is 3 and not 6 or 0.
  const std::vector<Case> cases = {
      {{StrArg(kw::kQueryFile, outside + "/sec*"), IntArg(kw::kQuerySize, 1)}, 0},
      {{StrArg(kw::kQueryFile, "link\\sec*"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryFolder, outside + "/inner"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryFolder, "link\\in*"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryFolder, "link"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryImage, "link\\secret.txt"), IntArg(kw::kQueryExists, 1)}, 0},
      // A link out that comes first in name order is passed over for the game's own file.
      {{StrArg(kw::kQueryFile, "?_*.txt"), IntArg(kw::kQuerySize, 1)}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(&c - cases.data()));
    EXPECT_EQ(Query(c.query), 0);
    EXPECT_EQ(Int(kOut), c.expected);
    ResetScriptRuntime();
  }
  std::filesystem::remove_all(outside);
}

// A copy is a plain file whatever it copies: 0644 less the umask, no execute bit, also over a target
// that had one. A picture saved over a program takes its execute bits away.
TEST_F(FileCommandTest, CopiesAndPicturesAreNeverPrograms) {
  // Three roles: tool.sh is the source of the copies, old.sh an existing target that is
  // overwritten, and shot.png an executable that a picture replaces.
  AddText("tool.sh", "#!/bin/sh\n");
  AddText("old.sh", "#!/bin/sh\n");
  AddText("shot.png", "#!/bin/sh\n");
  std::filesystem::permissions(HostOf("shot.png"), std::filesystem::perms::all);
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "shot"), StrArg(kw::kFileCg, "pic")}}), 0);
  struct stat shot {};
  ASSERT_EQ(stat(HostOf("shot.png").c_str(), &shot), 0);
  // The mask 07111 covers the three execute bits together with set-user-ID, set-group-ID and
  // sticky.
  EXPECT_EQ(shot.st_mode & 07111, 0u);
  EXPECT_EQ(DecodedWidth(HostOf("shot.png"), DecodePng), 6);
  std::filesystem::permissions(HostOf("tool.sh"), std::filesystem::perms::all);
  std::filesystem::permissions(HostOf("old.sh"), std::filesystem::perms::owner_all);
  // The umask is set so that the expected modes do not depend on who runs the tests. 0644 less 022
  // stays 0644, and 0644 less 077 gives the 0600 expected of private.sh.
  const mode_t mask = umask(022);
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "tool.sh"), StrArg(kw::kFileB, "copy.sh"), IntArg(kw::kFileCopy, 1)},
                   {StrArg(kw::kFileA, "tool.sh"), StrArg(kw::kFileB, "old.sh"), IntArg(kw::kFileCopy, 1)}}),
            0);
  umask(077);
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "tool.sh"), StrArg(kw::kFileB, "private.sh"), IntArg(kw::kFileCopy, 1)}}), 0);
  // The umask belongs to the whole process, so the old one is put back before files made by later
  // tests can inherit it.
  umask(mask);
  struct stat st {};
  ASSERT_EQ(stat(HostOf("copy.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(stat(HostOf("old.sh").c_str(), &st), 0);
  // Neither the source's 0777 nor the 0700 that this target had before survives the copy.
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(stat(HostOf("private.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadAll(HostOf("copy.sh")), "#!/bin/sh\n");
}

TEST_F(FileCommandTest, RuntimeListsKeepOneEntryPerNameAndDropTheOldest) {
  AddFile("b.bmp", Bmp(2, 2, 0x112233));
  // The list goes from img to img, b; adding "IMG" drops the older entry of that name and appends
  // it again, giving b, img. "nowhere" has no file and adds nothing, without an error. The list
  // number 5 and the sound request change neither of the lists checked below.
  EXPECT_EQ(Files({{StrArg(kw::kFileA, "img"), IntArg(kw::kFileImageList, 1)},
                   {StrArg(kw::kFileA, "b"), IntArg(kw::kFileImageList, 1)},
                   {StrArg(kw::kFileA, "IMG"), IntArg(kw::kFileImageList, 1)},
                   {StrArg(kw::kFileA, "nowhere"), IntArg(kw::kFileImageList, 1)},
                   {StrArg(kw::kFileA, "b"), IntArg(kw::kFileImageList, 5)},
                   {StrArg(kw::kFileA, "b"), IntArg(kw::kFileSoundList, 2)}}),
            0);
  const RuntimeFileList& l = RuntimeFileLists[0];
  ASSERT_EQ(l.count, 2);
  EXPECT_STREQ(l.name[0], "b.bmp");
  EXPECT_STREQ(l.name[1], "img.bmp");
  // After img was replaced, a total that was only ever added to would count it twice.
  EXPECT_EQ(l.total_size, l.size[0] + l.size[1]);
  EXPECT_EQ(l.type[1], 1u);
  EXPECT_EQ(RuntimeFileLists[1].count, 0);
  // The list's copy is found before the file on disk.
  std::filesystem::remove(HostOf("img.bmp"));
  ResetScriptRuntime();
  // An empty list still makes the CG from img. With the file gone from disk, a result of 0 means
  // the picture came from the list.
  EXPECT_EQ(Files({}), 0);
  ResetRuntimeFileLists();

  // 513 different files: the first one goes.
  std::vector<std::vector<ArgSpec>> adds;
  // One more than the 512 entries a list holds. p0 is dropped and the rest move down, so p1 lands
  // at index 0 and p512 at index 511.
  for (int i = 0; i < 513; ++i) {
    const std::string n = "p" + std::to_string(i);
    AddFile(n + ".bmp", Bmp(1, 1, static_cast<uint32_t>(i)));
    adds.push_back({StrArg(kw::kFileA, n), IntArg(kw::kFileImageList, 3)});
  }
  // The picture was deleted above and the list holding its copy has been reset, so without this
  // the script would fail at its first command.
  AddFile("img.bmp", Bmp(6, 4, 0x204060));
  ResetScriptRuntime();
  EXPECT_EQ(Files(adds), 0);
  // List numbers in scripts start at 1, so the 3 used above fills index 2.
  const RuntimeFileList& full = RuntimeFileLists[2];
  ASSERT_EQ(full.count, 512);
  EXPECT_STREQ(full.name[0], "p1.bmp");
  EXPECT_STREQ(full.name[511], "p512.bmp");
  uint32_t total = 0;
  for (int i = 0; i < 512; ++i) total += full.size[i];
  // The sum is taken afresh from the entries, which fails if the size of the dropped p0 was not
  // subtracted.
  EXPECT_EQ(full.total_size, total);
}

TEST_F(FileCommandTest, QueriesAnswerFromPacksListsAndDisk) {
  // The bytes are no real picture or tune, which is enough because these queries go by name and do
  // not decode.
  kxw::PackEntrySpec title{"bg\\title.png", {1, 2, 3}};
  kxw::PackEntrySpec tune{"bgm\\tune.ogg", {4, 5}};
  ASSERT_TRUE(kxw::WritePackFile(folder_ + "/extra.kxp", kxw::BuildPack({title, tune})));
  AddText("loose.txt", "12345");
  std::filesystem::create_directories(HostOf("Folder"));
  struct Case {
    std::vector<ArgSpec> query;
    int64_t expected;
  };
  // Image and sound queries find a name without its extension, while a file query needs the full
  // name: "bg\title" gives 0 and "bg\title.png" gives 1. Sizes come from loose files alone, so the
  // packed title.png of 3 bytes answers 0, as do a folder and an image query.
  const std::vector<Case> cases = {
      {{StrArg(kw::kQueryImage, "BG/title"), IntArg(kw::kQueryExists, 1)}, 1},
      {{StrArg(kw::kQueryImage, "bg\\none"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQuerySound, "bgm\\tune"), IntArg(kw::kQueryExists, 1)}, 1},
      {{StrArg(kw::kQueryFile, "bg\\title"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryFile, "bg\\title.png"), IntArg(kw::kQueryExists, 1)}, 1},
      {{StrArg(kw::kQueryFolder, "folder"), IntArg(kw::kQueryExists, 1)}, 1},
      {{StrArg(kw::kQueryFolder, "loose.txt"), IntArg(kw::kQueryExists, 1)}, 0},
      // The one listed last of keywords 0 to 3 wins.
      {{StrArg(kw::kQueryFolder, "loose.txt"), StrArg(kw::kQueryFile, "loose.txt"), IntArg(kw::kQueryExists, 1)}, 1},
      {{StrArg(kw::kQueryFile, "loose.txt"), IntArg(kw::kQuerySize, 1)}, 5},
      // Wildcards match the last component without regard to case, the first match in name order.
      {{StrArg(kw::kQueryFile, "LOO?E.*"), IntArg(kw::kQuerySize, 1)}, 5},
      {{StrArg(kw::kQueryFolder, "fol*"), IntArg(kw::kQueryExists, 1)}, 1},
      {{StrArg(kw::kQueryFolder, "x*"), IntArg(kw::kQueryExists, 1)}, 0},
      // A search on a name that ends with a separator finds nothing.
      {{StrArg(kw::kQueryFolder, "folder\\"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryFolder, "folder/"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryFolder, "fol*\\"), IntArg(kw::kQueryExists, 1)}, 0},
      {{StrArg(kw::kQueryFile, "bg\\title.png"), IntArg(kw::kQuerySize, 1)}, 0},
      {{StrArg(kw::kQueryFile, "folder"), IntArg(kw::kQuerySize, 1)}, 0},
      {{StrArg(kw::kQueryImage, "loose.txt"), IntArg(kw::kQuerySize, 1)}, 0},
      // Only the first of exists, size and program is answered.
      {{StrArg(kw::kQueryFile, "loose.txt"), IntArg(kw::kQuerySize, 1), IntArg(kw::kQueryExists, 1)}, 1},
      {{StrArg(kw::kQueryFile, "loose.txt"), IntArg(kw::kQueryProgram, 1)}, 0},
      {{StrArg(kw::kQueryFolder, "folder"), IntArg(kw::kQueryProgram, 1)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(&c - cases.data()));
    EXPECT_EQ(Query(c.query, kOut, true), 0);
    EXPECT_EQ(Int(kOut), c.expected);
    ResetScriptRuntime();
    // The pack directory is cleared along with the script state, so each case opens the packs anew
    // and none depends on the one before.
    ResetPackDirectory();
  }
}

TEST_F(FileCommandTest, QueryResultKinds) {
  AddText("loose.txt", "x");
  EXPECT_EQ(Query({StrArg(kw::kQueryFile, "loose.txt"), IntArg(kw::kQueryExists, 1)}, kFloat), 0);
  EXPECT_EQ(Float(kFloat), 1.0);
  ResetScriptRuntime();
  // The answer to an existence query is a number; it converts to a float but is refused for a text
  // variable.
  EXPECT_EQ(Query({StrArg(kw::kQueryFile, "loose.txt"), IntArg(kw::kQueryExists, 1)}, kText), 101140);
  ResetScriptRuntime();
  EXPECT_EQ(Query({StrArg(kw::kQueryFolder, "x"), IntArg(kw::kQueryProgram, 1)}, kText), 0);
  // An empty text in place of the initial "old" shows that the query did write its answer, even
  // though a folder has no program.
  EXPECT_EQ(Str(kText), "");
  ResetScriptRuntime();
  // No program opens a text file here (no desktop in tests).
  EXPECT_EQ(Query({StrArg(kw::kQueryFile, "loose.txt"), IntArg(kw::kQueryProgram, 1)}, kText), 0);
  EXPECT_EQ(Str(kText), "");
}

}  // namespace
