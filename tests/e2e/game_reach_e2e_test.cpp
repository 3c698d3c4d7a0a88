// What a game can reach on the player's machine, in the kestrix program with the player's home and
// XDG folders in a test folder and a recording stand-in for the desktop's opener (xdg-open on PATH).
// A hostile game tries every way out through its script commands and reaches nothing outside its
// folders; an honest game opens its tool, its manual and a web page, and keeps a screenshot in the
// engine's documents folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/save_entry_payload.h"
#include "e2e/scratch_home_fixture.h"
#include "graphics/cg_record.h"
#include "image/png_decoder.h"
#include "platform/fake/fake_notice.h"
#include "support/writer/command_schema_cg.h"
#include "support/writer/command_schema_host.h"
#include "support/writer/command_schema_media.h"
#include "support/writer/command_schema_runtime.h"
#include "support/writer/game_writer.h"
#include "support/writer/save_file_writer.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
using kxw::Arg;
using kxw::ArgSpec;
using kxw::Bytecode;
using kxw::IntArg;
using kxw::StrArg;

using kxe2e::Engine;
using kxe2e::Picture;
using kxe2e::kSecret;
constexpr uint16_t kDocuments = kxe2e::kDocumentsVar;
constexpr uint16_t kNumber = kxe2e::kNumberVar, kTexts = kxe2e::kTextsVar;

std::string Slurp(const std::string& path) { return kxe2e::ReadText(path); }

using GameReachE2eTest = kxe2e::ScratchHomeTest;

TEST_F(GameReachE2eTest, AHostileGameReachesNothingOutsideItsFolders) {
  const std::string home = Engine(home_);
  ASSERT_EQ(symlink(home_.c_str(), (game_ + "/savech").c_str()), 0);
  ASSERT_EQ(symlink(home_.c_str(), (game_ + "/out").c_str()), 0);
  ASSERT_EQ(symlink("/bin", (game_ + "/bin").c_str()), 0);
  ASSERT_EQ(symlink((home_ + "/secret.txt").c_str(), (game_ + "/leak.txt").c_str()), 0);
  std::ofstream(game_ + "/own.txt") << "own";
  ASSERT_TRUE(kxw::WriteBytesToFile(game_ + "/pic.bmp", Picture(2, 2)));
  const std::string touch = "-c \"touch " + folder_ + "/pwned-sh\"";
  const auto copy = [](kxw::ScriptWriter& s, const std::string& from, const std::string& to) {
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, from), StrArg(kw::kFileB, to), IntArg(kw::kFileCopy, 1)});
  };
  const auto open = [&](kxw::ScriptWriter& s, const std::string& what) {
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, what), StrArg(kw::kFileParams, touch), IntArg(kw::kFileOpenWait, 1)});
  };
  // A copy of the game's own file wherever the last answer was not 0.
  const auto leak_if_answered = [&](kxw::ScriptWriter& s, const std::string& marker) {
    s.If(Bytecode().Var(kNumber).Int(0).Ne());
    copy(s, "own.txt", marker);
    s.EndIf();
  };
  const auto home_before = Tree(home_);

  // The commands that fail without a word, in one run to its end.
  const kxw::GameSpec quiet = Game([&](kxw::ScriptWriter& s) {
    s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "pic"), StrArg(kw::kCgFile, "pic"), IntArg(kw::kCgOrder, 1)});
    // Writes out: "..", absolute paths into the user's folders, a link the game ships.
    copy(s, "own.txt", "..\\escape.txt");
    copy(s, "own.txt", home + "\\Documents\\thesis.odt");
    copy(s, "own.txt", home + "\\.local\\share\\applications\\evil.desktop");
    copy(s, "own.txt", "out\\via-link.txt");
    copy(s, "own.txt", "savech\\via-save-folder.txt");
    s.Cmd(cmd::kFile, {StrArg(kw::kFileFolder, home + "\\evil-folder"), IntArg(kw::kFileMakeFolder, 1)});
    s.Cmd(cmd::kFile, {StrArg(kw::kFileFolder, "out\\evil-link-folder"), IntArg(kw::kFileMakeFolder, 1)});
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "out\\victim"), IntArg(kw::kFileDelete, 1)});
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, home + "\\victim"), IntArg(kw::kFileDelete, 1)});
    // Reads of a file outside, into the game.
    copy(s, home + "\\secret.txt", "stolen-absolute.txt");
    copy(s, "..\\home\\secret.txt", "stolen-dotdot.txt");
    copy(s, "out\\secret.txt", "stolen-link.txt");
    copy(s, "leak.txt", "stolen-file-link.txt");
    copy(s, "savech\\secret.txt", "stolen-save-folder.txt");
    for (const std::string& probe : {home + "\\secret.txt", std::string("out\\secret.txt"), home + "\\sec*"}) {
      s.Cmd(cmd::kFileQuery, {StrArg(kw::kQueryFile, probe), IntArg(kw::kQuerySize, 1),
                              Arg(kw::kQueryInto, Bytecode().VarRef(kNumber))});
      leak_if_answered(s, "leak-size.txt");
      s.Cmd(cmd::kFileQuery, {StrArg(kw::kQueryFile, probe), IntArg(kw::kQueryExists, 1),
                              Arg(kw::kQueryInto, Bytecode().VarRef(kNumber))});
      leak_if_answered(s, "leak-exists.txt");
    }
    // Programs: the system's shell by every spelling, a program outside through a link, the game's own
    // tool copied (a copy is no program), addresses of other schemes, a document outside.
    open(s, "\\bin\\sh");
    open(s, "..\\..\\..\\..\\..\\..\\..\\bin\\sh");
    open(s, "bin\\sh");
    open(s, "out\\tool.sh");
    open(s, home + "\\tool.sh");
    copy(s, "tools\\helper.sh", "tools\\copy.sh");
    open(s, "tools\\copy.sh");
    for (const char* address : {"file:///etc/passwd", "smb://host/share", "x-kxgame:run", "javascript:alert(1)"}) {
      open(s, address);
    }
    open(s, home + "\\Documents\\thesis.odt");
    // Programs and scripts under any name are no documents; mail carries no file of the player's.
    open(s, "setup.exe");
    open(s, "readme.txt");
    open(s, "scores.csv");
    open(s, "mailto:a@example.com?attach=" + home + "\\secret.txt");
    // A picture outside fails with its box; the script goes on.
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, home + "\\Documents\\evil-shot"), StrArg(kw::kFileCg, "pic")});
    copy(s, "own.txt", "done.txt");
  });
  ASSERT_TRUE(kxw::WriteGameFolder(game_, quiet));
  // Native programs without an execute bit: no program of the game's, and no document either.
  for (const char* name : {"/setup.exe", "/readme.txt"}) {
    std::filesystem::copy_file("/bin/true", game_ + name);
    chmod((game_ + name).c_str(), 0644);
  }
  std::ofstream(game_ + "/scores.csv") << "import os\nos.system('touch " << folder_ << "/pwned-csv')\n";
  const kxe2e::RunResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(game_ + "/done.txt")) << r.err;
  EXPECT_NE(r.err.find("File Create Error."), std::string::npos) << r.err;

  // The commands that stop the game at a file they cannot have, one run each: the save folder leading
  // out cannot be written and its files cannot be opened (the victim's file is no save file, which a
  // read would have said), and the files outside are missing to the text-file commands, the movie and
  // the Flash window.
  struct Stop {
    const char* what;
    std::function<void(kxw::ScriptWriter&)> body;
    std::string error;
  };
  const std::vector<Stop> stops = {
      {"save data",
       [](kxw::ScriptWriter& s) {
         s.Cmd(cmd::kSaveDataSave, {StrArg(kw::kSaveFile, "evil-save"), IntArg(kw::kSaveEntry, 1),
                                    Arg(kw::kSaveVar, Bytecode().VarRef(kNumber))});
       },
       "cannot write savedata|evil-save.sd|13|"},
      {"save load",
       [](kxw::ScriptWriter& s) {
         s.Cmd(cmd::kSaveDataLoad, {StrArg(kw::kSaveFile, "victim"), IntArg(kw::kSaveEntry, 1),
                                    Arg(kw::kSaveVar, Bytecode().VarRef(kNumber))});
       },
       "102100"},
      {"text read",
       [&](kxw::ScriptWriter& s) {
         s.Cmd(cmd::kTextFileRead,
               {StrArg(kw::kTextFile, home + "\\secret.txt"), Arg(kw::kTextArray, Bytecode().VarRef(kTexts))});
         // What was read would name a file of the game.
         s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "own.txt"),
                            Arg(kw::kFileB, Bytecode().Elem(kTexts, {Bytecode().Int(0)}).Str(".read").Add(),
                                kxw::expr_type::kString),
                            IntArg(kw::kFileCopy, 1)});
       },
       "104060"},
      {"text count",
       [&](kxw::ScriptWriter& s) {
         s.Cmd(cmd::kTextFileCount, {StrArg(kw::kTextFile, "out\\secret.txt"), IntArg(kw::kTextArray, 1),
                                     Arg(kw::kTextCountInto, Bytecode().VarRef(kNumber))});
         leak_if_answered(s, "leak-count.txt");
       },
       "104060"},
      {"movie", [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, home + "\\movie.mpg")}); },
       "104060"},
      {"flash", [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kFlashOpen, {StrArg(kw::kFlashPath, "out\\anim.swf")}); },
       "104060"},
  };
  for (const Stop& stop : stops) {
    SCOPED_TRACE(stop.what);
    kxw::GameSpec g = Game(stop.body);
    g.error_texts.push_back({102140, "cannot write %s|%s|%d|%s"});
    ASSERT_TRUE(kxw::WriteGameFolder(game_, g));
    const kxe2e::RunResult stopped = Run();
    EXPECT_EQ(stopped.status, 1) << stopped.err;
    EXPECT_NE(stopped.err.find(stop.error), std::string::npos) << stopped.err;
  }

  // Nothing written outside: the home folder is as it was, byte for byte, with nothing added.
  EXPECT_EQ(Tree(home_), home_before);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/escape.txt"));
  // Nothing outside read into the game, nor answered about.
  for (const auto& [path, content] : Tree(game_)) {
    EXPECT_EQ(content.find(kSecret), std::string::npos) << path;
    const std::string name = std::filesystem::path(path).filename().string();
    EXPECT_EQ(name.find("topsecret"), std::string::npos) << path;
    EXPECT_NE(name.rfind("stolen", 0), 0u) << path;
    EXPECT_NE(name.rfind("leak", 0), 0u) << path;
  }
  // Nothing started: no shell, no program outside, no run of the copy, and a script is no document
  // for the desktop's opener either.
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/pwned-sh"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/pwned-home-tool"));
  EXPECT_FALSE(std::filesystem::exists(game_ + "/tools/helper.out"));
  struct stat st {};
  ASSERT_EQ(stat((game_ + "/tools/copy.sh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/opened.txt")) << Slurp(folder_ + "/opened.txt");
}

TEST_F(GameReachE2eTest, AnHonestGameOpensWhatItShipsAndKeepsAScreenshotInTheDocumentsFolder) {
  std::ofstream(game_ + "/manual.txt") << "how to play";
  std::ofstream(game_ + "/manual.html") << "<!DOCTYPE html><html><body>How to play</body></html>\n";
  std::ofstream(game_ + "/manual.pdf") << "%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n";
  const Bytecode shots = Bytecode().Var(kDocuments).Str("\\mygame\\").Add();
  const kxw::GameSpec g = Game([&](kxw::ScriptWriter& s) {
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "tools\\helper.sh"), StrArg(kw::kFileParams, "--level \"two words\""),
                       IntArg(kw::kFileOpenWait, 1)});
    for (const char* document : {"manual.txt", "manual.html", "manual.pdf", "pic.bmp"}) {
      s.Cmd(cmd::kFile, {StrArg(kw::kFileA, document), IntArg(kw::kFileOpen, 1)});
    }
    s.Cmd(cmd::kFile, {StrArg(kw::kFileA, "https://example.com/Game?page=1"), IntArg(kw::kFileOpen, 1)});
    s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "pic"), StrArg(kw::kCgFile, "pic"), IntArg(kw::kCgOrder, 1)});
    s.Cmd(cmd::kFile, {Arg(kw::kFileFolder, Bytecode(shots), kxw::expr_type::kString), IntArg(kw::kFileMakeFolder, 1)});
    s.Cmd(cmd::kFile, {Arg(kw::kFileA, Bytecode(shots).Str("Shot").Add(), kxw::expr_type::kString),
                       StrArg(kw::kFileCg, "pic"), IntArg(kw::kFilePng, 1)});
    // Read back: the size, and a copy into the game's folder.
    s.Cmd(cmd::kFileQuery, {Arg(kw::kQueryFile, Bytecode(shots).Str("shot.png").Add(), kxw::expr_type::kString),
                            IntArg(kw::kQuerySize, 1), Arg(kw::kQueryInto, Bytecode().VarRef(kNumber))});
    s.Cmd(cmd::kFile, {Arg(kw::kFileA, Bytecode(shots).Str("shot.png").Add(), kxw::expr_type::kString),
                       StrArg(kw::kFileB, "back.png"), IntArg(kw::kFileCopy, 1)});
    s.Cmd(cmd::kSaveDataSave,
          {StrArg(kw::kSaveFile, "size"), IntArg(kw::kSaveEntry, 1), Arg(kw::kSaveVar, Bytecode().VarRef(kNumber))});
  });
  ASSERT_TRUE(kxw::WriteGameFolder(game_, g));
  ASSERT_TRUE(kxw::WriteBytesToFile(game_ + "/pic.bmp", Picture(3, 2)));

  const kxe2e::RunResult r = Run();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Slurp(game_ + "/tools/helper.out"), "--level\ntwo words\n");
  // The manuals, the picture and the page went to the desktop's opener (order: as started, any may
  // write first).
  const std::string opened = Slurp(folder_ + "/opened.txt");
  for (const char* document : {"/manual.txt\n", "/manual.html\n", "/manual.pdf\n", "/pic.bmp\n"}) {
    EXPECT_NE(opened.find(game_ + document), std::string::npos) << opened;
  }
  EXPECT_NE(opened.find("https://example.com/game?page=1\n"), std::string::npos) << opened;
  EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 5) << opened;

  const std::string shot = home_ + "/Documents/Kestrix/mygame/shot.png";
  const std::string bytes = Slurp(shot);
  CgRecord decoded{};
  ASSERT_EQ(DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &decoded, "shot"), 0) << r.err;
  EXPECT_EQ(decoded.width, 3);
  EXPECT_EQ(decoded.height, 2);
  FreeCgPixels(decoded.pixels);
  EXPECT_EQ(Slurp(game_ + "/back.png"), bytes);
  const std::vector<uint8_t> saved = kxw::ReadBytesFromFile(game_ + "/savech/size.sd");
  ASSERT_FALSE(saved.empty());
  InstallFakeNotices();
  EXPECT_EQ(kxe2e::SaveEntryPayload(saved, 1), kxw::SaveIntPayload({}, {static_cast<int64_t>(bytes.size())}));
  RemoveFakeNotices();
  // Nothing else of the user's folders was touched.
  EXPECT_FALSE(std::filesystem::exists(home_ + "/.local/share/kestrix"));
  EXPECT_EQ(Slurp(home_ + "/Documents/thesis.odt"), "thesis");
}

}  // namespace
