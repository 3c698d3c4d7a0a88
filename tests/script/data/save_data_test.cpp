// Staging entries and writing them into save files: the file layout, merging into existing files,
// round trips of every variable kind and of a CG, and the safety of the write.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "script/data/save_test_support.h"
#include "support/writer/save_file_writer.h"

namespace {

class SaveDataTest : public SaveTest {
 protected:
  // Stages a variable entry and checks that nothing was reported.
  static void Stage(uint32_t k, uint32_t var, int64_t element = 0, bool whole = true) {
    ASSERT_EQ(CompressSaveEntry(k, kSaveEntryVariable, var, element, whole ? 1 : 0, nullptr), 0);
    ASSERT_GT(SerialBufferTable[k - 1].size, 0u);
  }
  static int Write(const char* name = "save01.sd") {
    const std::string path = std::string("savech\\") + name;
    const int r = WriteStagedEntries(path.c_str(), "save", name);
    if (r == 0) FreeSerialBuffers(-1);
    return r;
  }
  static std::vector<uint8_t> File(const char* name = "save01.sd") {
    return kxw::ReadBytesFromFile(std::string("savech/") + name);
  }
  // The staged size of entry k (before writing).
  static uint32_t StagedSize(uint32_t k) { return SerialBufferTable[k - 1].size; }
};

TEST_F(SaveDataTest, NewFileLayout) {
  DeclareInt(1000, {}, 5);
  DeclareString(1001, {2}, "ab");
  Stage(1, 1000);
  Stage(3, 1001);
  const uint32_t size1 = StagedSize(1);
  ASSERT_EQ(Write(), 0);
  const std::vector<uint8_t> f = File();
  ASSERT_GE(f.size(), 4112u);
  EXPECT_EQ(std::memcmp(f.data(), "KXSD", 4), 0);
  EXPECT_EQ(kxw::ReadLe32(f, 4), 0xC0u);
  EXPECT_EQ(kxw::ReadLe32(f, 8), 2u);
  EXPECT_EQ(kxw::ReadLe32(f, 12), 1024u);
  for (uint32_t k = 1; k <= 1024; ++k) {
    const uint32_t want = k == 1 ? 4112 : k == 3 ? 4112 + 4 + size1 : 0;
    ASSERT_EQ(kxw::SaveEntryOffset(f, k), want) << k;
  }
  // Entry record: number, kind, 1, 0, 0, sizes; the scalar's payload is 20 bytes.
  EXPECT_EQ(kxw::ReadLe32(f, 4112), 1u);
  EXPECT_EQ(f[4116], 0);
  EXPECT_EQ(f[4117], 1);
  EXPECT_EQ(kxw::ReadLe32(f, 4112 + 12), 20u);
  EXPECT_EQ(SerialisedSizeOfVariable(1000, 0, 0, 1, nullptr), 32u);
  EXPECT_EQ(SerialisedSizeOfVariable(1001, 0, 1, 0, nullptr), 28u + 2);
  EXPECT_EQ(SerialisedSizeOfVariable(1001, 0, 0, 1, nullptr), 20u + 4 + 4 + 2 * (4 + 2));
  // The staging buffers are free again and an entry can be staged anew.
  EXPECT_EQ(SerialBufferTable[0].size, 0u);
}

TEST_F(SaveDataTest, RewriteInPlaceAndAppend) {
  DeclareInt(1000, {}, 5);
  DeclareInt(1001, {}, 6);
  Stage(1, 1000);
  Stage(3, 1001);
  ASSERT_EQ(Write(), 0);
  // Entry 3 again with a longer payload: it keeps its place after entry 1.
  DeclareInt(1001, {50}, 77);
  Stage(3, 1001);
  ASSERT_EQ(Write(), 0);
  std::vector<uint8_t> f = File();
  EXPECT_EQ(kxw::ReadLe32(f, 8), 2u);
  const uint32_t at1 = kxw::SaveEntryOffset(f, 1);
  const uint32_t at3 = kxw::SaveEntryOffset(f, 3);
  EXPECT_EQ(at1, 4112u);
  EXPECT_EQ(at3, at1 + 16 + kxw::ReadLe32(f, at1 + 8));
  EXPECT_EQ(f.size(), at3 + 16 + kxw::ReadLe32(f, at3 + 8));
  // Entry 7 is new: appended, count 3.
  Stage(7, 1000);
  ASSERT_EQ(Write(), 0);
  f = File();
  EXPECT_EQ(kxw::ReadLe32(f, 8), 3u);
  EXPECT_EQ(kxw::SaveEntryOffset(f, 3), at3);
  EXPECT_EQ(kxw::SaveEntryOffset(f, 7), at3 + 16 + kxw::ReadLe32(f, at3 + 8));
  // A rewrite and an append at once: 1 replaced in place, 9 appended after 7.
  Stage(1, 1001);
  Stage(9, 1000);
  ASSERT_EQ(Write(), 0);
  f = File();
  EXPECT_EQ(kxw::ReadLe32(f, 8), 4u);
  EXPECT_LT(kxw::SaveEntryOffset(f, 1), kxw::SaveEntryOffset(f, 3));
  EXPECT_LT(kxw::SaveEntryOffset(f, 7), kxw::SaveEntryOffset(f, 9));
  DeclareInt(1002, {50}, 0);
  EXPECT_EQ(LoadVar(f, 1, 1002, 0, true), 0);
  EXPECT_EQ(GetIntegerElement(1002, 49), 77);
  EXPECT_EQ(LoadVar(f, 9, 1000, 0, true), 0);
  EXPECT_EQ(LoadVar(f, 3, 1002, 0, true), 0);
  EXPECT_EQ(Take().error, 0);
}

// Every kind through a file: scalars, single elements and whole arrays of 1 to 8 dimensions.
TEST_F(SaveDataTest, RoundTripOfEveryVariableKind) {
  uint32_t k = 1;
  struct Pair {
    uint32_t source, target, entry;
    int64_t element;
    bool whole;
  };
  std::vector<Pair> pairs;
  uint32_t id = 1000;
  for (int d = 0; d <= 8; ++d) {
    std::vector<uint32_t> dims;
    for (int i = 0; i < d; ++i) dims.push_back(static_cast<uint32_t>(2 + (i % 2)));
    for (int8_t type : {kVarTypeInt, kVarTypeFloat, kVarTypeString}) {
      const uint32_t src = id++;
      const uint32_t dst = id++;
      if (type == kVarTypeInt) {
        DeclareInt(src, dims, 0);
        DeclareInt(dst, dims, 0);
      } else if (type == kVarTypeFloat) {
        DeclareFloat(src, dims, 0.0);
        DeclareFloat(dst, dims, 0.0);
      } else {
        DeclareString(src, dims, "");
        DeclareString(dst, dims, "");
      }
      VarRecord* rec = GetVarRecord(src);
      for (int64_t i = 0; i < rec->element_count; ++i) {
        if (type == kVarTypeInt) rec->ints[i] = (i % 2 ? -1 : 1) * (INT64_C(1) << (i % 63));
        if (type == kVarTypeFloat) rec->floats[i] = 0.1 * static_cast<double>(i) - 3.0;
        const std::string text = "t" + std::to_string(i) + "\x82\xa0";
        if (type == kVarTypeString) { ASSERT_EQ(StoreStringElement(src, i, text.c_str()), 0); }
      }
      pairs.push_back({src, dst, k, 0, true});
      Stage(k++, src);
      // The last element alone, into the last element of the target.
      const int64_t last = rec->element_count - 1;
      pairs.push_back({src, dst, k, last, false});
      Stage(k++, src, last, false);
    }
  }
  ASSERT_EQ(Write("all"), 0);
  const std::vector<uint8_t> f = File("all");
  for (const Pair& p : pairs) {
    if (p.whole) {
      ASSERT_EQ(LoadVar(f, p.entry, p.target, 0, true), 0) << p.source;
      EXPECT_EQ(Dump(p.target), Dump(p.source)) << p.source;
    } else {
      // Clear the target's last element first, then restore it alone.
      const VarRecord* rec = GetVarRecord(p.target);
      if (rec->type == kVarTypeInt) rec->ints[p.element] = 0;
      if (rec->type == kVarTypeFloat) rec->floats[p.element] = 0;
      if (rec->type == kVarTypeString) { ASSERT_EQ(StoreStringElement(p.target, p.element, ""), 0); }
      ASSERT_EQ(LoadVar(f, p.entry, p.target, p.element, false), 0) << p.source;
      EXPECT_EQ(Dump(p.target), Dump(p.source)) << p.source;
    }
  }
  EXPECT_EQ(Take().error, 0);
}

TEST_F(SaveDataTest, RoundTripOfACg) {
  ObjectTreeNode* src = AddTestCg("W0/shot", 3, 37, 21, 0);
  FillCgPixels(CgRecordOf(src), [](int32_t x, int32_t y) { return static_cast<uint32_t>(x * 0x01020304u + y * 77u); });
  ObjectTreeNode* dst = AddTestCg("W0/copy", 4, 5, 5, 0xFFFFFFFF);
  CgRecordOf(dst)->x = 40;
  ASSERT_EQ(CompressSaveEntry(12, kSaveEntryCg, 0, 0, 0, CgRecordOf(src)), 0);
  EXPECT_EQ(SerialisedSizeOfVariable(0, kSaveEntryCg, 0, 0, CgRecordOf(src)), 1540u + 4 * 37 * 21);
  ASSERT_EQ(Write("cg.sd"), 0);
  ASSERT_EQ(LoadCg(File("cg.sd"), 12, dst), 0);
  const CgRecord* r = CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/copy", 0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(CgPixelWords(r), CgPixelWords(CgRecordOf(src)));
}

TEST_F(SaveDataTest, SaveNames) {
  struct Case {
    const char* name;
    const char* want;  // null: refused
    int32_t error;
  };
  const Case cases[] = {
      {"Save01", "save01.sd", 0},
      {"a.SD", "a.sd", 0},
      {"a.txt", "a.txt.sd", 0},
      {"12345678901234567890123456789012", "12345678901234567890123456789012.sd", 0},
      {"123456789012345678901234567890123", nullptr, 102160},
      {"dir/x", nullptr, 102150},
      {"..\\x", nullptr, 102150},
      // A two-byte character whose second byte is '\' is no separator ...
      {"\x83\x5C", "\x83\x5C.sd", 0},
      // ... but a pair that the host decodes as two characters must not smuggle one in.
      {"\xA1/..", nullptr, 102150},
      {"\xA1\\..", nullptr, 102150},
  };
  for (const Case& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.name);
    const int r = PrepareSaveFileName(buffer, "save");
    EXPECT_EQ(Take().error, c.error) << c.name;
    if (c.want) {
      EXPECT_EQ(r, 0) << c.name;
      EXPECT_STREQ(buffer, c.want) << c.name;
    } else {
      EXPECT_EQ(r, -1) << c.name;
    }
  }
}

TEST_F(SaveDataTest, ExistingFilesThatCannotBeMergedStayUntouched) {
  DeclareInt(1000, {}, 5);
  ASSERT_EQ(mkdir("savech", 0755), 0);
  const std::vector<uint8_t> not_save(5000, 'x');
  std::vector<uint8_t> other_version = kxw::SaveFileImage({{1, 0, kxw::SaveIntPayload({}, {1})}});
  kxw::WriteLe32(&other_version, 4, 0xBF);
  std::vector<uint8_t> broken_records = kxw::SaveFileImage({{1, 0, kxw::SaveIntPayload({}, {1})}});
  kxw::WriteLe32(&broken_records, 4112 + 8, 1u << 20);  // the walk would run past the end
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int32_t error;
  };
  const Case cases[] = {
      {"magic.sd", not_save, 108030},
      {"version.sd", other_version, 108040},
      {"walk.sd", broken_records, 108030},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(kxw::WriteBytesToFile(std::string("savech/") + c.name, c.bytes));
    Stage(1, 1000);
    EXPECT_EQ(Write(c.name), -1) << c.name;
    EXPECT_EQ(Take().error, c.error) << c.name;
    EXPECT_EQ(File(c.name), c.bytes) << c.name;
    // Still staged: the script may free them or write elsewhere.
    EXPECT_GT(SerialBufferTable[0].size, 0u) << c.name;
    FreeSerialBuffers(-1);
  }
  // A name that the system cannot open for update (here a folder) is an error, never replaced.
  ASSERT_EQ(mkdir("savech/folder.sd", 0755), 0);
  Stage(1, 1000);
  EXPECT_EQ(Write("folder.sd"), -1);
  EXPECT_EQ(Take().error, 102140);
  struct stat st {};
  ASSERT_EQ(stat("savech/folder.sd", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// The temporary file cannot be made (its name is taken by a folder, which no open for writing takes,
// even for root): 102140, the old file stays as it was, the entries stay staged.
TEST_F(SaveDataTest, AnUnwritableTemporaryFileKeepsTheOldFile) {
  DeclareInt(1000, {}, 5);
  Stage(1, 1000);
  ASSERT_EQ(Write(), 0);
  const std::vector<uint8_t> before = File();
  ASSERT_EQ(mkdir("savech/save01.sd.tmp", 0755), 0);
  for (const bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "rewriting entry 1" : "appending entry 2");
    Stage(rewrite ? 1 : 2, 1000);
    EXPECT_EQ(Write(), -1);
    EXPECT_EQ(Take().error, 102140);
    EXPECT_EQ(File(), before);
    EXPECT_GT(StagedSize(rewrite ? 1 : 2), 0u);
    FreeSerialBuffers(-1);
  }
  struct stat st {};
  ASSERT_EQ(stat("savech/save01.sd.tmp", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// A writer killed after the new file is complete but before it replaces the old one leaves the old
// file whole and readable.
TEST_F(SaveDataTest, CrashBeforeReplaceKeepsTheOldFile) {
  DeclareInt(1000, {}, 5);
  Stage(1, 1000);
  ASSERT_EQ(Write(), 0);
  const std::vector<uint8_t> before = File();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SaveBeforeReplaceHook = [] { raise(SIGKILL); };
    DeclareInt(1000, {1000}, 9);
    if (CompressSaveEntry(1, kSaveEntryVariable, 1000, 0, 1, nullptr) != 0) _exit(2);
    WriteStagedEntries("savech\\save01.sd", "save", "save01.sd");
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(File(), before);
  DeclareInt(1001, {}, 0);
  EXPECT_EQ(LoadVar(File(), 1, 1001, 0, true), 0);
  EXPECT_EQ(GetIntegerElement(1001, 0), 5);
  // The next save goes through, over the left-over temporary file.
  Stage(2, 1000);
  EXPECT_EQ(Write(), 0);
  EXPECT_EQ(kxw::ReadLe32(File(), 8), 2u);
}

// A link planted where the writer puts its temporary file is never followed: the file it points
// at stays as it was and the save still lands in the save folder.
TEST_F(SaveDataTest, APlantedLinkAtTheTemporaryFileIsNotFollowed) {
  DeclareInt(1000, {}, 5);
  ASSERT_EQ(mkdir("savech", 0755), 0);
  const std::vector<uint8_t> victim = {'k', 'e', 'e', 'p'};
  ASSERT_TRUE(kxw::WriteBytesToFile("victim.bin", victim));
  for (const char* target : {"../victim.bin", "../missing.bin"}) {
    SCOPED_TRACE(target);
    unlink("savech/save01.sd");
    ASSERT_EQ(symlink(target, "savech/save01.sd.tmp"), 0);
    Stage(1, 1000);
    ASSERT_EQ(Write(), 0);
    EXPECT_EQ(kxw::ReadBytesFromFile("victim.bin"), victim);
    EXPECT_NE(access("missing.bin", F_OK), 0);
    struct stat st {};
    ASSERT_EQ(lstat("savech/save01.sd", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(kxw::SaveEntryOffset(File(), 1), 4112u);
  }
}

// A save file is no program: a new one is made 0644 less the umask, and one that had execute bits
// keeps only its read and write bits (less the umask) when it is written again.
TEST_F(SaveDataTest, SaveFilesNeverBecomePrograms) {
  DeclareInt(1000, {}, 5);
  const mode_t mask = umask(022);
  Stage(1, 1000);
  ASSERT_EQ(Write(), 0);
  struct stat st {};
  ASSERT_EQ(stat("savech/save01.sd", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ASSERT_EQ(chmod("savech/save01.sd", 06775), 0);
  Stage(1, 1000);
  ASSERT_EQ(Write(), 0);
  umask(mask);
  ASSERT_EQ(stat("savech/save01.sd", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A save folder that is a link leading out of the game's folders is refused as a folder that cannot be
// written (102140); nothing is written there.
TEST_F(SaveDataTest, ASaveFolderLinkedOutIsRefused) {
  std::string outside, unused;
  ASSERT_TRUE(MakeTestFolder("kx_save_out_", &outside, &unused));
  ASSERT_EQ(symlink(outside.c_str(), "savech"), 0);
  DeclareInt(1000, {}, 5);
  Stage(1, 1000);
  EXPECT_EQ(Write(), -1);
  EXPECT_EQ(Take().error, 102140);
  EXPECT_TRUE(std::filesystem::is_empty(outside));
  FreeSerialBuffers(-1);
  std::filesystem::remove_all(outside);
}

// Another user swaps the save folder with a link leading out while the game saves in a loop: each
// save lands in the save folder or fails, and the outside folder (with a save file of the same name)
// stays as it was.
TEST_F(SaveDataTest, ASaveFolderSwappedForALinkOutIsNeverWrittenThrough) {
  std::string outside, unused;
  ASSERT_TRUE(MakeTestFolder("kx_save_out_", &outside, &unused));
  const std::vector<uint8_t> theirs = {'t', 'h', 'e', 'i', 'r', 's'};
  ASSERT_TRUE(kxw::WriteBytesToFile(outside + "/save01.sd", theirs));
  ASSERT_EQ(mkdir("savech", 0755), 0);
  ASSERT_EQ(symlink(outside.c_str(), "swap"), 0);
  DeclareInt(1000, {}, 5);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load(std::memory_order_relaxed)) renameat2(AT_FDCWD, "savech", AT_FDCWD, "swap", RENAME_EXCHANGE);
  });
  int saved = 0;
  for (int i = 0; i < 300; ++i) {
    Stage(1, 1000);
    saved += Write() == 0 ? 1 : 0;
    FreeSerialBuffers(-1);
    Take();
  }
  stop = true;
  swapper.join();
  std::printf("save race: 300 saves, %d written\n", saved);
  EXPECT_GT(saved, 0);
  EXPECT_EQ(kxw::ReadBytesFromFile(outside + "/save01.sd"), theirs);
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(outside)) ++entries;
  EXPECT_EQ(entries, 1u);
  std::filesystem::remove_all(outside);
}

}  // namespace
