// The named-file reader: its four sources and their order, pack entries stored and compressed,
// the repair from the recovery record, and damaged entry records.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_fixture.h"
#include "script/data/file_probes.h"
#include "support/odd_files.h"

namespace {

using kxw::PackEntrySpec;

using ReadNamedFileTest = PackFolderTest;

std::string Text(const ReadResult& r) { return std::string(r.data.begin(), r.data.end()); }

// Fills the slot at `count` directly and raises `count` last. The name must be shorter than
// kRuntimeListNameSize, so that the zeroed buffer still ends it with a null.
void AddRuntimeEntry(int list, const std::string& name, const std::string& text, uint32_t type) {
  RuntimeFileList& l = RuntimeFileLists[list];
  char* n = static_cast<char*>(std::calloc(kRuntimeListNameSize, 1));
  std::memcpy(n, name.data(), name.size());
  // The extra byte keeps the request above zero for an empty text; the recorded size leaves it
  // out.
  uint8_t* d = static_cast<uint8_t*>(std::malloc(text.size() + 1));
  std::memcpy(d, text.data(), text.size());
  l.name[l.count] = n;
  l.data[l.count] = d;
  l.size[l.count] = static_cast<uint32_t>(text.size());
  l.type[l.count] = type;
  ++l.count;
}

// Writes a.kxp from `image` and builds the index.
void InstallPack(const kxw::PackImage& image) {
  // The order matters: the file is written, the cached listings are dropped so that the new file
  // can be seen, and only then is the index built.
  ASSERT_TRUE(kxw::WritePackFile("a.kxp", image));
  ForgetHostPathCache();
  ASSERT_EQ(BuildPackDirectory(), 0);
}

TEST_F(ReadNamedFileTest, StoredAndCompressedEntriesReadBack) {
  const std::vector<uint8_t> data = SampleData(5000);
  InstallPack(kxw::BuildPack({PackEntrySpec{"bg\\stored.png", data, false, true, 2},
                              PackEntrySpec{"bg\\packed.png", data, true, true, 2}, PackEntrySpec{"empty", {}, false},
                              PackEntrySpec{"empty.z", {}, true}}));
  // The second name differs in case from the entry, so this also shows that look-up in a pack
  // ignores case.
  for (const char* name : {"bg\\stored.png", "BG\\Packed.PNG"}) {
    ReadResult r = ReadNamed(name);
    ASSERT_EQ(r.result, 0) << name;
    EXPECT_EQ(r.data, data) << name;
    EXPECT_EQ(r.source.kind, kSourcePack);
    EXPECT_EQ(r.source.file_type, 2);
  }
  // An empty entry is a success with size 0, stored or compressed, and must not be mistaken for a
  // missing file.
  for (const char* name : {"empty", "empty.z"}) {
    ReadResult r = ReadNamed(name);
    EXPECT_EQ(r.result, 0) << name;
    EXPECT_EQ(r.source.size, 0u) << name;
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ReadNamedFileTest, OneDamagedBlockIsRepaired) {
  // With blocks of 1024 bytes, 3000 bytes make three: two full ones and a last one of 952. Offset
  // 1124 is byte 100 of the second block, and 2999 is the last byte of the short one.
  const std::vector<uint8_t> data = SampleData(3000);
  // The second block, the short last block, and the first byte of all.
  for (uint32_t at : {1024u + 100u, 2999u, 0u}) {
    kxw::PackImage image = kxw::BuildPack({PackEntrySpec{"s.bin", data}});
    kxw::FlipStoredByte(&image, 0, at, 0x5A);
    // Each round overwrites a.kxp, so the index of the round before is dropped first.
    ResetPackDirectory();
    InstallPack(image);
    ReadResult r = ReadNamed("s.bin");
    ASSERT_EQ(r.result, 0) << at;
    EXPECT_EQ(r.data, data) << at;
  }
  // A successful repair is silent: it neither shows an error nor sets the stop flag.
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(StopFlag.load(), 0);
}

TEST_F(ReadNamedFileTest, CompressedEntryIsRepairedThenInflated) {
  const std::vector<uint8_t> data = SampleData(40000);
  kxw::PackImage image = kxw::BuildPack({PackEntrySpec{"c.bin", data, true}});
  // Keeps offset 2500 inside the compressed bytes, in their third block. If SampleData were
  // changed to compress better, the damage could miss the entry.
  ASSERT_GT(image.entries[0].stored_size, 3000u);
  kxw::FlipStoredByte(&image, 0, 2500, 0x01);
  InstallPack(image);
  ReadResult r = ReadNamed("c.bin");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.data, data);
  EXPECT_TRUE(Errors().empty());
}

// Entries that cannot be repaired, or whose directory record does not fit the file: each gives
// its error, a result, and no buffer.
TEST_F(ReadNamedFileTest, UnreadableEntriesGiveTheirErrors) {
  // The rows rely on this length: 3001 and 2999 are one off what the stream inflates to, 2000
  // disagrees with the stored size, and three blocks leave room to damage two.
  const std::vector<uint8_t> data = SampleData(3000);
  // Each row alters a finished pack image before it is written. Bytes that cannot be read or
  // repaired give -2 with 104100, a stream that does not inflate to its size gives -2 with 900040,
  // and an unknown compression gives -3 with 901040.
  struct Case {
    const char* what;
    bool compress;
    void (*damage)(kxw::PackImage*);
    int32_t result;
    int32_t code;
  } cases[] = {
      {"two blocks damaged at the same position", false,
       [](kxw::PackImage* p) { kxw::DamageTwoBlocks(p, 0, 0, 2, 77); }, -2, 104100},
      {"no recovery data", false,
       [](kxw::PackImage* p) {
         // Taking the recovery data away is paired with a damaged byte, so that the read has
         // something to repair and the loss matters.
         kxw::SetParityLength(p, 0, 0);
         kxw::FlipStoredByte(p, 0, 5);
       },
       -2, 104100},
      {"parity length other than 1024", false,
       [](kxw::PackImage* p) {
         kxw::SetParityLength(p, 0, 512);
         kxw::FlipStoredByte(p, 0, 5);
       },
       -2, 104100},
      {"block count not matching the stored size", false,
       [](kxw::PackImage* p) {
         // 3000 stored bytes make three blocks, so this count disagrees with them; multiplied by
         // 1024 it would not even fit in 32 bits.
         kxw::SetBlockCount(p, 0, 0x7FFFFFFF);
         kxw::FlipStoredByte(p, 0, 5);
       },
       -2, 104100},
      {"recovery record cut off by the end of the file", false,
       [](kxw::PackImage* p) {
         kxw::FlipStoredByte(p, 0, 5);
         p->bytes.resize(p->bytes.size() - 100);
       },
       -2, 104100},
      {"wrong check over intact bytes", false,
       [](kxw::PackImage* p) { kxw::SetEntryField(p, 0, kxw::EntryField::kCheck, 12345); }, -2, 104100},
      {"stored bytes beyond the file", false,
       [](kxw::PackImage* p) { kxw::SetEntryField(p, 0, kxw::EntryField::kOffset, 0xFFFFFF00u); }, -2, 104100},
      {"stored size beyond the file", true,
       [](kxw::PackImage* p) { kxw::SetEntryField(p, 0, kxw::EntryField::kStoredSize, 0x10000000u); }, -2, 104100},
      {"file cut inside the stored bytes", false,
       [](kxw::PackImage* p) { p->bytes.resize(p->entries[0].stored_offset + 10); }, -2, 104100},
      {"stored entry whose sizes differ", false,
       [](kxw::PackImage* p) { kxw::SetEntryField(p, 0, kxw::EntryField::kSize, 2000); }, -2, 104100},
      {"unknown compression", false, [](kxw::PackImage* p) { kxw::SetCompression(p, 0, 2); }, -3, 901040},
      {"inflated data shorter than its size", true,
       [](kxw::PackImage* p) { kxw::SetEntryField(p, 0, kxw::EntryField::kSize, 3001); }, -2, 900040},
      {"inflated data longer than its size", true,
       [](kxw::PackImage* p) { kxw::SetEntryField(p, 0, kxw::EntryField::kSize, 2999); }, -2, 900040},
      {"size no stream could inflate to", true,
       [](kxw::PackImage* p) { kxw::SetEntryField(p, 0, kxw::EntryField::kSize, 0xFFFFFFFFu); }, -2, 900040},
      {"compressed entry with two damaged blocks", true,
       [](kxw::PackImage* p) { kxw::DamageTwoBlocks(p, 0, 0, 1, 300); }, -2, 104100},
  };
  for (const Case& c : cases) {
    // Only the first error of a run is shown, so without this the later rows would record none. It
    // also clears the stop flag, so the check below proves that this row set it.
    ClearErrors();
    ResetPackDirectory();
    kxw::PackImage image = kxw::BuildPack({PackEntrySpec{"e.bin", data, c.compress}});
    // The last row damages position 300 of the second block, which is byte 1324 of the compressed
    // data, so the data must reach past it.
    if (c.compress) { ASSERT_GT(image.entries[0].stored_size, 1024u + 300u) << c.what; }
    c.damage(&image);
    // InstallPack expects the index to build even from these images: the damage comes to light
    // only when the entry is read.
    InstallPack(image);
    FileSource source{};
    EXPECT_EQ(ReadNamedFile(&source, "e.bin", 1, 1), c.result) << c.what;
    // Callers such as ReadNamed free the buffer only after a result of 0, so a failed read must
    // not hand one out.
    EXPECT_EQ(source.data, nullptr) << c.what;
    EXPECT_EQ(Errors(), std::vector<int32_t>{c.code}) << c.what;
    EXPECT_EQ(StopFlag.load(), 1) << c.what;
  }
}

// The report flag changes only whether 104060 is shown and not the result, which is -1 both times.
// The pack holds another entry, so a filled index is searched.
TEST_F(ReadNamedFileTest, NotFoundIsSilentUnlessReportsAreAsked) {
  WritePack("a.kxp", {PackEntrySpec{"other", Bytes("x")}});
  ASSERT_EQ(BuildPackDirectory(), 0);
  ReadResult quiet = ReadNamed("missing.png", 0);
  EXPECT_EQ(quiet.result, -1);
  EXPECT_EQ(quiet.source.kind, kSourceNone);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(StopFlag.load(), 0);
  EXPECT_EQ(ReadNamed("missing.png", 1).result, -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104060});
}

TEST_F(ReadNamedFileTest, LookUpFailuresAreReportedOnlyWhenAsked) {
  WritePack("a.kxp", {PackEntrySpec{"x.txt", Bytes("x")}});
  ASSERT_EQ(BuildPackDirectory(), 0);
  // The pack goes away after it was indexed, so the name is still listed but its pack cannot be
  // opened. That is why the code is 901040 and not the 104060 of an unknown name.
  std::filesystem::remove("a.kxp");
  ForgetHostPathCache();
  EXPECT_EQ(ReadNamed("x.txt", 0).result, -1);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(ReadNamed("x.txt", 1).result, -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{901040});
}

TEST_F(ReadNamedFileTest, SourcesAreAskedInOrder) {
  // The same name in every source; each step removes the winner of the one before.
  WritePack("a.kxp", {PackEntrySpec{"data\\f.txt", Bytes("pack")}});
  // The loose file differs from the names asked for in both case and separator, so finding it
  // later also tests the path matching.
  WriteBytes("data/F.TXT", Bytes("loose"));
  ASSERT_EQ(BuildPackDirectory(), 0);
  AddRuntimeEntry(2, "data\\f.txt", "list", 5);
  static const char kCompilerBlock[] = "DATA\\F.TXT\0compiler";
  CompilerFileTable.buffer.assign(kCompilerBlock, kCompilerBlock + sizeof kCompilerBlock);
  // The name takes 10 bytes and its null one more, so the data starts at offset 11 and "compiler"
  // is 8 bytes long. Both pointers lead into `buffer`, which must not be reassigned or grown while
  // this record is in use.
  CompilerFileTable.files.push_back(
      {reinterpret_cast<const char*>(CompilerFileTable.buffer.data()), 8, CompilerFileTable.buffer.data() + 11});

  ReadResult r = ReadNamed("Data\\F.txt");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(Text(r), "list");
  EXPECT_EQ(r.source.kind, kSourceRuntimeList);
  EXPECT_EQ(r.source.list_number, 2u);
  EXPECT_EQ(r.source.file_type, 5);

  ResetRuntimeFileLists();
  r = ReadNamed("data\\f.txt");
  EXPECT_EQ(Text(r), "compiler");
  EXPECT_EQ(r.source.kind, kSourceCompiler);

  ResetCompilerFileTable();
  r = ReadNamed("data\\f.txt");
  EXPECT_EQ(Text(r), "loose");
  EXPECT_EQ(r.source.kind, kSourceLoose);

  std::filesystem::remove("data/F.TXT");
  // The file was removed without a fixture helper, so the cached listing must be dropped by hand
  // or it could still name the file.
  ForgetHostPathCache();
  r = ReadNamed("data\\f.txt");
  EXPECT_EQ(Text(r), "pack");
  EXPECT_EQ(r.source.kind, kSourcePack);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(ReadNamedFileTest, AppendedPackWinsOverLooseFiles) {
  const kxw::PackImage image = kxw::BuildPack({PackEntrySpec{"f.txt", Bytes("pack")}});
  // The pack follows 100 filler bytes, which is why AppendedPack.start is 100.
  std::vector<uint8_t> program(100, 0xCC);
  program.insert(program.end(), image.bytes.begin(), image.bytes.end());
  WriteBytes("game.bin", program);
  WriteBytes("f.txt", Bytes("loose"));
  // These fields must be set before BuildPackDirectory, which finds the appended pack through
  // them.
  AppendedPack.appended = true;
  AppendedPack.start = 100;
  AppendedPack.program_path = "game.bin";
  ASSERT_EQ(BuildPackDirectory(), 0);
  ReadResult r = ReadNamed("f.txt");
  EXPECT_EQ(Text(r), "pack");
  EXPECT_EQ(r.source.kind, kSourcePack);
  // A name that the appended pack lacks still falls through to the loose files.
  WriteBytes("g.txt", Bytes("loose only"));
  EXPECT_EQ(Text(ReadNamed("g.txt")), "loose only");
}

TEST_F(ReadNamedFileTest, LooseFilesAndCallerFilledSources) {
  WriteBytes("Chbin/Kxc.kxb", Bytes("table"));
  std::filesystem::create_directory("folder.png");
  ForgetHostPathCache();
  ReadResult r = ReadNamed("chbin\\kxc.kxb");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(Text(r), "table");
  // A folder is not a file.
  EXPECT_EQ(ReadNamed("folder.png", 0).result, -1);

  // A last argument of 0 skips the look-up, so the reader takes the kind and numbers just as the
  // caller filled them in. A failure then gives -3 instead of -1, and the missing loose file is
  // reported although report_errors is 0.
  FileSource source{};
  source.kind = kSourceLoose;
  EXPECT_EQ(ReadNamedFile(&source, "gone.png", 0, 0), -3);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104010});
  ClearErrors();
  source = FileSource{};
  EXPECT_EQ(ReadNamedFile(&source, "x", 0, 0), -3);  // kind 0: nothing to read
  source.kind = kSourcePack;
  // No pack has been indexed in this test, so number 3 is out of range.
  source.pack_number = 3;
  EXPECT_EQ(ReadNamedFile(&source, "x", 0, 0), -3);
  source.kind = kSourceRuntimeList;
  // The lists were reset in SetUp, so list 0 has no entry 0.
  source.list_number = 0;
  source.list_entry = 0;
  EXPECT_EQ(ReadNamedFile(&source, "x", 0, 0), -3);
  EXPECT_EQ(source.data, nullptr);
}

// Every file holds just "x", so the type can come only from the ending, in either case. An
// unlisted ending such as .jpeg, or none, gives type 0, yet the file still counts as found.
TEST_F(ReadNamedFileTest, DiskProbeDetectsTypeByEnding) {
  struct Case {
    const char* name;
    uint8_t type;
  } cases[] = {{"a.bmp", 1}, {"a.PNG", 2}, {"a.jpg", 3},  {"a.gif", 4}, {"a.wav", 5},
               {"a.ogg", 6}, {"a.psd", 7}, {"a.jpeg", 0}, {"a", 0}};
  for (const Case& c : cases) {
    WriteBytes(c.name, Bytes("x"));
    FileSource source{};
    EXPECT_EQ(ProbeDiskFile(&source, c.name, 1), kSourceLoose) << c.name;
    EXPECT_EQ(source.file_type, c.type) << c.name;
  }
  FileSource source{};
  EXPECT_EQ(ProbeDiskFile(&source, "none.png", 1), 0);
}

// A game whose loose files or packs are links leading out, FIFOs or devices: each reads as missing,
// and none is waited on. The game lies in game/ beneath the test's folder, its only root; the files
// the links lead to lie beside it.
class OddGameFileTest : public PackFolderTest {
 protected:
  // The base SetUp must run first, since it makes dir_. Relative names then reach the game folder,
  // while files written to dir_ lie outside the roots.
  void SetUp() override {
    PackFolderTest::SetUp();
    game_ = dir_ + "/game";
    ASSERT_TRUE(std::filesystem::create_directory(game_));
    std::filesystem::current_path(game_);
    SetWriteRoots({game_});
    SetReadRoots({});
  }
  // The roots are restored before the base class leaves the folder and deletes dir_, with the game
  // inside it.
  void TearDown() override {
    ResetPathRoots();
    PackFolderTest::TearDown();
  }
  // Makes `name` in the game as `c`; false when the row is left out (a device the test may not make).
  bool Make(const OddFileCase& c, const std::string& name, const std::string& outside) {
    // The same name may be used for row after row, so the object of the last row is cleared away
    // first. For a link this removes the link and not its target.
    std::filesystem::remove(game_ + "/" + name);
    const bool made = MakeOddFile(c.kind, game_ + "/" + name, outside);
    EXPECT_TRUE(made || c.kind == OddFile::kDevice) << c.what;  // only a device may need rights the test lacks
    ForgetHostPathCache();
    return made;
  }
  std::string game_;
};

TEST_F(OddGameFileTest, LooseFilesReadAsMissing) {
  // The target is a real, readable file, so a link that was followed would be found out by its
  // contents.
  WriteBytes(dir_ + "/secret.png", Bytes("outside"));
  WriteBytes("own.png", Bytes("inside"));
  for (const OddFileCase& c : kOddFiles) {
    if (!Make(c, "odd.png", dir_ + "/secret.png")) continue;
    // In a child: 0 when every way of reading finds nothing, else the first way that found something.
    const int r = RunGuarded([] {
      FileSource probe{};
      if (ProbeDiskFile(&probe, "odd.png", 1) != 0) return 1;
      if (ReadNamed("odd.png", 0).result != -1) return 2;
      // Read directly as a loose file, without the look-up.
      FileSource loose{};
      loose.kind = kSourceLoose;
      if (ReadNamedFile(&loose, "odd.png", 0, 0) != -3) return 3;
      return 0;
    });
    EXPECT_EQ(r, 0) << c.what;
  }
  // An ordinary file in the same folder still reads, so the misses above come from the odd files
  // and not from roots that shut out everything.
  EXPECT_EQ(Text(ReadNamed("own.png")), "inside");
}

TEST_F(OddGameFileTest, PacksReadAsMissing) {
  WritePack(dir_ + "/secret.kxp", {PackEntrySpec{"secret.txt", Bytes("outside")}});
  WritePack("own.kxp", {PackEntrySpec{"own.txt", Bytes("inside")}});
  int n = 0;
  // The result is ignored because a device that could not be made merely leaves one pack fewer;
  // own.kxp is the one pack expected either way.
  for (const OddFileCase& c : kOddFiles) Make(c, "odd" + std::to_string(++n) + ".kxp", dir_ + "/secret.kxp");
  // The index is built in the child, so its PackList is gone when the child ends and each check
  // has to be made in there. The numbers 1 to 4 tell which one failed.
  const int r = RunGuarded([] {
    if (BuildPackDirectory() != 0) return 1;
    if (PackList.paths.size() != 1) return 2;
    if (ReadNamed("secret.txt", 0).result != -1) return 3;
    return Text(ReadNamed("own.txt")) == "inside" ? 0 : 4;
  });
  EXPECT_EQ(r, 0);
}

}  // namespace
