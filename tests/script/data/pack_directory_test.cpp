// Registering packs, building the entry index, and refusing damaged pack headers and directories.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_fixture.h"
#include "script/data/file_probes.h"

namespace {

using kxw::PackEntrySpec;

// Writes small packs into a test folder and checks how BuildPackDirectory finds them, registers
// their headers and merges their entries into one index. A test creates the files, runs the build,
// then looks at PackList, PackEntryIndex and the recorded error codes, or reads an entry back with
// ReadNamed. The tables are globals that look-ups and reads depend on, so the order is files,
// build, look-up. Tests that write images directly with WritePackFile also call
// ForgetHostPathCache before they build.
std::vector<PackEntrySpec> OneEntry(const std::string& name, const std::string& text = "x") {
  return {PackEntrySpec{name, std::vector<uint8_t>(text.begin(), text.end())}};
}

using PackDirectoryTest = PackFolderTest;

std::string Text(const ReadResult& r) { return std::string(r.data.begin(), r.data.end()); }

TEST_F(PackDirectoryTest, RegistersTopFolderThenPacThenUpdatePacks) {
  WritePack("update2.kxp", OneEntry("u.txt"));
  WritePack("a.kxp", OneEntry("a.txt"));
  WritePack("Pac/B.KXP", OneEntry("b.txt"));
  WritePack("pac/pac/c.kxp", OneEntry("c.txt"));  // only one level of "pac" is entered
  ASSERT_EQ(BuildPackDirectory(), 0);
  // The order does not follow the order of writing: top folder, then pac, then update packs, with
  // paths in lower case and with backslashes.
  EXPECT_EQ(PackList.paths, (std::vector<std::string>{".\\a.kxp", ".\\pac\\b.kxp", ".\\update2.kxp"}));
  EXPECT_EQ(PackList.total_entries, 3u);
  EXPECT_EQ(PackEntryIndex.hash.size(), 3u);
  EXPECT_TRUE(std::is_sorted(PackEntryIndex.hash.begin(), PackEntryIndex.hash.end()));
  EXPECT_EQ(ReadNamed("b.txt").result, 0);
  // With 0 as the second argument a miss leaves no error, which the empty error list below relies
  // on.
  EXPECT_EQ(ReadNamed("c.txt", 0).result, -1);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PackDirectoryTest, UpdatePackEntryOverridesTheEarlierOne) {
  WritePack("a.kxp", OneEntry("img\\x.png", "old"));
  WritePack("update1.kxp", OneEntry("img\\x.png", "new"));
  WritePack("update3.kxp", OneEntry("img\\x.png", "newer"));
  ASSERT_EQ(BuildPackDirectory(), 0);
  ReadResult r = ReadNamed("img\\x.png");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "newer");
  // pack_number is an index into PackList.paths, so it tells which pack won. The update numbers
  // may have gaps.
  EXPECT_EQ(PackList.paths[r.source.pack_number], ".\\update3.kxp");
}

TEST_F(PackDirectoryTest, FailingUpdatePackIsReportedWhileTheBuildGoesOn) {
  WritePack("a.kxp", OneEntry("a.txt"));
  kxw::PackOptions old;
  old.version = 100;
  WritePack("update1.kxp", OneEntry("a.txt", "stale"), old);
  WritePack("update2.kxp", OneEntry("b.txt"));
  // A refused update pack leaves its error but does not fail the build. It stays out of the list,
  // so a.txt keeps the text from a.kxp. An ordinary pack of too low a version does fail the build,
  // as VersionBelow234IsRefused shows.
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104120});
  EXPECT_EQ(PackList.paths, (std::vector<std::string>{".\\a.kxp", ".\\update2.kxp"}));
  EXPECT_EQ(Text(ReadNamed("a.txt")), "x");
}

TEST_F(PackDirectoryTest, SameNameInTwoOrdinaryPacksFailsTheBuild) {
  WritePack("a.kxp", OneEntry("img\\x.png"));
  WritePack("b.kxp", OneEntry("IMG\\X.PNG"));  // names are compared in lower case
  EXPECT_EQ(BuildPackDirectory(), -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104150});
}

TEST_F(PackDirectoryTest, SameNameTwiceInOnePackFailsTheBuild) {
  WritePack("a.kxp", {PackEntrySpec{"dup", Bytes("1")}, PackEntrySpec{"dup", Bytes("2")}});
  EXPECT_EQ(BuildPackDirectory(), -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104150});
}

TEST_F(PackDirectoryTest, OtherMagicIsIgnoredSilently) {
  // A file whose start does not match the magic is passed over, even one of two bytes; z.kxp is a
  // well-formed pack apart from its magic. Once the magic matches, a short header is an error, as
  // the damage cases at the end show.
  WriteBytes("x.kxp", Bytes("PK\x03\x04 not a pack at all, long enough for a header........"));
  WriteBytes("y.kxp", Bytes("KX"));
  kxw::PackOptions other;
  other.magic = "KXQ";
  WritePack("z.kxp", OneEntry("z.txt"), other);
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_TRUE(PackList.paths.empty());
  EXPECT_TRUE(Errors().empty());
}

TEST_F(PackDirectoryTest, VersionBelow234IsRefused) {
  struct Case {
    uint32_t version;
    int result;
  } cases[] = {{233, -1}, {234, 0}, {462, 0}, {0, -1}};
  for (const Case& c : cases) {
    ClearErrors();
    ResetPackDirectory();
    kxw::PackOptions options;
    options.version = c.version;
    WritePack("a.kxp", OneEntry("a.txt"), options);
    EXPECT_EQ(BuildPackDirectory(), c.result) << c.version;
    EXPECT_EQ(Errors(), c.result ? std::vector<int32_t>{104120} : std::vector<int32_t>{}) << c.version;
  }
}

TEST_F(PackDirectoryTest, AHundredPacksAreAcceptedAndTheNextIsRefused) {
  for (int i = 0; i < 100; ++i) WritePack("p" + std::to_string(i) + ".kxp", OneEntry("e" + std::to_string(i)));
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_EQ(PackList.paths.size(), 100u);
  EXPECT_EQ(ReadNamed("e57").result, 0);

  WritePack("p100.kxp", OneEntry("e100"));
  EXPECT_EQ(BuildPackDirectory(), -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104130});
}

TEST_F(PackDirectoryTest, MoreThanAHundredThousandEntriesAreRefused) {
  // Only the header is read when a pack is registered.
  kxw::PackImage big = kxw::BuildPack({});
  // Each count is under the limit and only the sum, 120000, goes past it. The image holds no
  // entries, so the refusal has to come from the counts in the headers.
  kxw::SetEntryCount(&big, 60000);
  ASSERT_TRUE(kxw::WritePackFile("a.kxp", big));
  ASSERT_TRUE(kxw::WritePackFile("b.kxp", big));
  ForgetHostPathCache();
  EXPECT_EQ(BuildPackDirectory(), -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104140});
}

TEST_F(PackDirectoryTest, EmptyNameIsAnEntryLikeAnyOther) {
  WritePack("a.kxp", {PackEntrySpec{"", Bytes("empty-named")}, PackEntrySpec{"b", Bytes("b")}});
  ASSERT_EQ(BuildPackDirectory(), 0);
  FileSource source{};
  EXPECT_EQ(FindInPackIndex(&source, ""), kSourcePack);
  ReadResult r = ReadNamed("");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "empty-named");
}

TEST_F(PackDirectoryTest, CompiledConfigurationMarksTheReleaseLayout) {
  WritePack("a.kxp", OneEntry("chbin\\kxc.kxb"));
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_EQ(ReleaseLayoutFlag, 0);
  WritePack("b.kxp", OneEntry("CHBIN\\KXCFG.KXB"));
  // A second build starts from empty tables; otherwise the entry of a.kxp would be there twice and
  // fail as a duplicate.
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_EQ(ReleaseLayoutFlag, 1);
}

TEST_F(PackDirectoryTest, LookUpFindsTheTypeAndRecordOfEachEntry) {
  std::vector<PackEntrySpec> entries;
  // The index is ordered by hash, not by place in the pack, so over forty entries a type or record
  // position that did not move with its hash would show.
  for (int i = 0; i < 40; ++i) {
    entries.push_back(PackEntrySpec{"dir\\f" + std::to_string(i) + ".png", Bytes(std::to_string(i)), i % 2 == 0, true,
                                    static_cast<uint8_t>(i % 8)});
  }
  const kxw::PackImage image = kxw::BuildPack(entries);
  ASSERT_TRUE(kxw::WritePackFile("a.kxp", image));
  ForgetHostPathCache();
  ASSERT_EQ(BuildPackDirectory(), 0);
  for (int i = 0; i < 40; ++i) {
    FileSource source{};
    const std::string name = "DIR\\F" + std::to_string(i) + ".PNG";
    ASSERT_EQ(FindInPackIndex(&source, name.c_str()), kSourcePack) << name;
    EXPECT_EQ(source.kind, kSourcePack);
    EXPECT_EQ(source.file_type, i % 8);
    EXPECT_EQ(source.entry_record_pos, image.entries[i].record_pos);
  }
  FileSource source{};
  EXPECT_EQ(FindInPackIndex(&source, "dir\\f40.png"), 0);
}

// "plumless" and "buckeroo" (as "codding" and "gnu") have the same CRC-32: the build keeps both,
// and a look-up passes over the entry of the other name.
TEST_F(PackDirectoryTest, NamesOfTheSameHashAreTwoEntries) {
  WritePack("a.kxp", {PackEntrySpec{"plumless", Bytes("one")}, PackEntrySpec{"buckeroo", Bytes("two")},
                      PackEntrySpec{"gnu", Bytes("three")}});
  WritePack("update1.kxp", OneEntry("codding", "four"));
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_TRUE(Errors().empty());
  // An update entry replaces an earlier one by name, not by hash: codding shares its hash with gnu
  // yet is added beside it, which makes four.
  EXPECT_EQ(PackEntryIndex.hash.size(), 4u);
  EXPECT_EQ(Text(ReadNamed("plumless")), "one");
  EXPECT_EQ(Text(ReadNamed("BUCKEROO")), "two");
  EXPECT_EQ(Text(ReadNamed("gnu")), "three");  // the update pack's entry of the same hash hides nothing
  EXPECT_EQ(Text(ReadNamed("codding")), "four");

  // Only the other name of the hash is present: not found.
  ResetPackDirectory();
  std::filesystem::remove("a.kxp");
  std::filesystem::remove("update1.kxp");
  WritePack("b.kxp", OneEntry("buckeroo"));
  ForgetHostPathCache();
  ASSERT_EQ(BuildPackDirectory(), 0);
  FileSource source{};
  // The hash is in the index, so the 0 comes from comparing the name as well.
  EXPECT_EQ(FindInPackIndex(&source, "plumless"), 0);
  EXPECT_EQ(FindInPackIndex(&source, "buckeroo"), kSourcePack);
}

TEST_F(PackDirectoryTest, AppendedPackIsTheOnlyPack) {
  WritePack("a.kxp", OneEntry("folder.txt"));
  const kxw::PackImage image = kxw::BuildPack(OneEntry("inside.txt", "appended"));
  // The pack starts after 777 filler bytes. Positions in the image count from its own first byte,
  // so reading inside.txt works only if AppendedPack.start is added to them.
  std::vector<uint8_t> program = Bytes(std::string(777, '\x7f'));
  program.insert(program.end(), image.bytes.begin(), image.bytes.end());
  WriteBytes("game.bin", program);
  AppendedPack.appended = true;
  AppendedPack.start = 777;
  AppendedPack.program_path = "game.bin";
  ASSERT_EQ(BuildPackDirectory(), 0);
  EXPECT_EQ(PackList.paths, std::vector<std::string>{"game.bin"});
  ReadResult r = ReadNamed("inside.txt");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "appended");
  EXPECT_EQ(ReadNamed("folder.txt", 0).result, -1);
}

TEST_F(PackDirectoryTest, DevelopmentLayoutOpensPacksFromTheProgramFolder) {
  WritePack("a.kxp", OneEntry("x.txt", "from pack"));
  ASSERT_EQ(BuildPackDirectory(), 0);
  // The compiler link moves the current folder to the project; packs stay beside the program.
  std::filesystem::create_directory("project");
  std::filesystem::current_path("project");
  // The registered path is the relative .\a.kxp, which does not lead to the pack from inside
  // project; while ReleaseLayoutFlag is 0 it is opened from program_folder instead.
  AppendedPack.program_folder = dir_;
  ReadResult r = ReadNamed("x.txt");
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(std::string(r.data.begin(), r.data.end()), "from pack");
  // In the release layout the registered path is used as it stands.
  ReleaseLayoutFlag = 1;
  EXPECT_EQ(ReadNamed("x.txt").result, -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{901040});
}

TEST_F(PackDirectoryTest, FolderWalkLimits) {
  // A deeper limit follows "pac" folders down until the depth check stops the walk.
  std::string folder = ".";
  // 33 nested folders go past the depth the walk allows, although the limit of 100 passed in would
  // let it go on. With a limit of 1 the same tree is accepted, since the walk does not get that
  // deep.
  for (int i = 0; i < 33; ++i) folder += "/pac";
  std::filesystem::create_directories(folder);
  ForgetHostPathCache();
  EXPECT_EQ(FindPacks(".", 100), -1);
  EXPECT_EQ(Errors(), std::vector<int32_t>{104111});
  ClearErrors();
  EXPECT_EQ(FindPacks(".", 1), 0);
}

// Header and directory damage: each is refused with 901040 and never read past the file.
TEST_F(PackDirectoryTest, DamagedHeadersAndDirectoriesAreRefused) {
  const std::vector<PackEntrySpec> entries = {PackEntrySpec{"first.txt", Bytes("1")},
                                              PackEntrySpec{"second.txt", Bytes("22")}};
  const kxw::PackImage good = kxw::BuildPack(entries);
  // The directory begins after the 32-byte header and ends with the last entry's 17-byte record,
  // so a last record at position 100 would give 100 + 17 - 32 = 85.
  const uint32_t dir_size = good.entries[1].record_pos + 17 - 32;
  // The damage functions capture nothing, so they convert to plain function pointers and take the
  // size as an argument. 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, so an end computed that way would
  // seem to lie inside the file. 99999 entries stay under the limit of 100000, so that case must
  // fail with 901040 on the directory, not with 104140 on the count.
  struct Case {
    const char* what;
    void (*damage)(kxw::PackImage*, uint32_t dir_size);
  } cases[] = {
      {"header cut after the magic", [](kxw::PackImage* p, uint32_t) { p->bytes.resize(12); }},
      {"directory cut short", [](kxw::PackImage* p, uint32_t d) { p->bytes.resize(32 + d - 3); }},
      {"directory size beyond the file", [](kxw::PackImage* p, uint32_t) { kxw::SetDirectorySize(p, 0xFFFFFFF0u); }},
      {"more entries than the directory holds", [](kxw::PackImage* p, uint32_t) { kxw::SetEntryCount(p, 3); }},
      {"entry count far beyond the directory", [](kxw::PackImage* p, uint32_t) { kxw::SetEntryCount(p, 99999); }},
      {"name length running past the directory",
       [](kxw::PackImage* p, uint32_t) { p->bytes[p->entries[1].length_pos] = kxw::CodedNameLength(255); }},
      {"directory size too small for its entries",
       [](kxw::PackImage* p, uint32_t d) { kxw::SetDirectorySize(p, d - 1); }},
  };
  for (const Case& c : cases) {
    ClearErrors();
    // Each case starts from a fresh copy, so one kind of damage cannot hide another.
    kxw::PackImage damaged = good;
    c.damage(&damaged, dir_size);
    ASSERT_TRUE(kxw::WritePackFile("a.kxp", damaged));
    ForgetHostPathCache();
    EXPECT_EQ(BuildPackDirectory(), -1) << c.what;
    EXPECT_EQ(Errors(), std::vector<int32_t>{901040}) << c.what;
  }
}

}  // namespace
