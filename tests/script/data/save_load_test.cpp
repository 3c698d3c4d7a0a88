// Loading entries from save-file images: every kind restored, and damaged files refused with their
// error while the variables and the CG tree stay as they were.
#include <cstring>
#include <functional>

#include "script/data/save_test_support.h"
#include "support/writer/save_file_writer.h"

namespace {

using kxw::SaveEntrySpec;

// Gives w * h * 4 bytes of test pixels whose values depend only on their index, so the same call
// made later yields the same bytes to compare a restored CG with.
std::vector<uint8_t> Pixels(int32_t w, int32_t h) {
  // The cast comes first so that the whole product is computed as size_t; 2x3 gives 24 bytes, and
  // a side of 0 gives an empty vector.
  std::vector<uint8_t> p(static_cast<size_t>(w) * 4 * h);
  // Steps of 7 modulo 256 repeat only after 256 bytes (3, 10, 17, 24, ...), so within a small
  // image a shifted or swapped row cannot pass for the right one.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 7 + 3);
  return p;
}

class SaveLoadTest : public SaveTest {
 protected:
  void SetUp() override {
    // The base must run first: it creates the variable table that the declarations below fill.
    SaveTest::SetUp();
    // The starting values differ from what GoodFile holds for these variables (1 here, 5 in entry
    // 1), so a load that did nothing and a load that worked can be told apart.
    DeclareInt(1000, {}, 1);
    DeclareInt(1001, {3, 4}, 9);
    DeclareString(1002, {3}, "old");
    DeclareFloat(1003, {}, 0.25);
    // Twelve elements in one dimension: the same count as the 3x4 entry 2, so only the shape can
    // make that load fail.
    DeclareInt(1004, {12}, 0);
  }
  // A file with: 1 integer scalar 5, 2 a 3x4 integer array, 3 a string element, 4 a 2x3 CG,
  // 5 a string array of 3, 6 a double scalar.
  static std::vector<uint8_t> GoodFile() {
    // Element i holds 100 + i, so a value names its own position: element 11 must read 111.
    std::vector<int64_t> grid(12);
    for (int i = 0; i < 12; ++i) grid[i] = 100 + i;
    return kxw::SaveFileImage({
        {1, 0, kxw::SaveIntPayload({}, {5})},
        {2, 0, kxw::SaveIntPayload({3, 4}, grid)},
        {3, 0, kxw::SaveStringPayload({}, {"\x82\xa0text"})},
        {4, 1, kxw::SaveCgPayload(2, 3, Pixels(2, 3))},
        {5, 0, kxw::SaveStringPayload({3}, {"a", "", "ccc"})},
        {6, 0, kxw::SaveFloatPayload({}, {-2.5})},
    });
  }
};

TEST_F(SaveLoadTest, RestoresEveryKind) {
  const std::vector<uint8_t> file = GoodFile();
  EXPECT_EQ(LoadVar(file, 1, 1000, 0, true), 0);
  EXPECT_EQ(GetIntegerElement(1000, 0), 5);
  EXPECT_EQ(LoadVar(file, 2, 1001, 0, true), 0);
  EXPECT_EQ(GetIntegerElement(1001, 0), 100);
  EXPECT_EQ(GetIntegerElement(1001, 11), 111);
  // A single element goes to the element named, nothing else changes.
  EXPECT_EQ(LoadVar(file, 3, 1002, 2, false), 0);
  EXPECT_EQ(Dump(1002), (std::vector<std::string>{"old", "old", "\x82\xa0text"}));
  EXPECT_EQ(LoadVar(file, 5, 1002, 0, true), 0);
  EXPECT_EQ(Dump(1002), (std::vector<std::string>{"a", "", "ccc"}));
  // Puts the scalar into flat index 5 of the array. This relies on entry 2 having been loaded
  // above: the neighbour at index 4 must still hold its 104.
  EXPECT_EQ(LoadVar(file, 1, 1001, 5, false), 0);
  EXPECT_EQ(GetIntegerElement(1001, 5), 5);
  EXPECT_EQ(GetIntegerElement(1001, 4), 104);
  EXPECT_EQ(LoadVar(file, 6, 1003, 0, true), 0);
  EXPECT_EQ(GetFloatElement(1003, 0), -2.5);
  // Nothing has taken the reports since the start of the test, so this one check covers all the
  // loads above.
  EXPECT_EQ(Take().error, 0);
}

TEST_F(SaveLoadTest, RestoresACgAtItsDefaults) {
  ObjectTreeNode* old = AddTestCg("W0/bg", 5, 4, 4, 0xFF112233);
  // Moved away from 0 so that the zeros expected below cannot simply be the old CG's position.
  CgRecordOf(old)->x = 100;
  CgRecordOf(old)->y = 50;
  ASSERT_EQ(LoadCg(GoodFile(), 4, old), 0);
  EXPECT_EQ(Take().error, 0);
  // Found again by path, because after a successful restore the test does not count on the old
  // node pointer.
  ObjectTreeNode* node = FindTreeNode(&CgTreeRoot, "W0/bg", 0);
  ASSERT_NE(node, nullptr);
  const CgRecord* r = CgRecordOf(node);
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(r->y, 0);
  EXPECT_EQ(r->width, 2);
  EXPECT_EQ(r->height, 3);
  EXPECT_EQ(r->opacity, 256);
  EXPECT_EQ(node->order_key, 1);
  const std::vector<uint8_t> want = Pixels(2, 3);
  EXPECT_EQ(std::memcmp(r->pixels, want.data(), want.size()), 0);
}

// The table's offset names the record: the entry number stored in it is not compared with the slot.
TEST_F(SaveLoadTest, TheStoredEntryNumberIsNotCompared) {
  std::vector<uint8_t> file = GoodFile();
  // The table slot of entry 1 is at byte 16 and holds the offset of its record; the record begins
  // with the entry number, which the next line turns from 1 into 2.
  const uint32_t at1 = kxw::ReadLe32(file, 16);
  kxw::WriteLe32(&file, at1, 2);
  EXPECT_EQ(LoadVar(file, 1, 1000, 0, true), 0);
  EXPECT_EQ(Take().error, 0);
  EXPECT_EQ(GetIntegerElement(1000, 0), 5);
}

// A CG with a side of 0 is an empty CG and is restored like any other.
TEST_F(SaveLoadTest, RestoresACgWithASideOfZero) {
  for (const auto& [width, height] : {std::pair{0, 3}, std::pair{2, 0}, std::pair{0, 0}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    // Each size gets its own path (bg03, bg20, bg00), because CGs from earlier rounds stay in the
    // tree until TearDown.
    const std::string path = "W0/bg" + std::to_string(width) + std::to_string(height);
    ObjectTreeNode* old = AddTestCg(path.c_str(), 5, 4, 4, 0xFF112233);
    const std::vector<uint8_t> file = kxw::SaveFileImage({{1, 1, kxw::SaveCgPayload(width, height, {})}});
    ASSERT_EQ(LoadCg(file, 1, old), 0);
    const Reports r = Take();
    EXPECT_EQ(r.error, 0);
    EXPECT_TRUE(r.notices.empty());
    ObjectTreeNode* node = FindTreeNode(&CgTreeRoot, path.c_str(), 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(CgRecordOf(node)->width, width);
    EXPECT_EQ(CgRecordOf(node)->height, height);
    // Even with 0 pixel bytes the record must hold a non-null pixel pointer.
    EXPECT_NE(CgRecordOf(node)->pixels, nullptr);
  }
}

TEST_F(SaveLoadTest, EmptyEntryIsReportedAndTheScriptGoesOn) {
  // GoodFile fills entries 1 to 6, so 9 is empty. The result is 1, distinct from the -1 that
  // damaged entries give.
  EXPECT_EQ(LoadVar(GoodFile(), 9, 1000, 0, true), 1);
  EXPECT_EQ(Take().error, 102110);
  EXPECT_EQ(GetIntegerElement(1000, 0), 1);
}

// One damage each: the error (0 when only the notice shows), the notice, and the variables and CG
// are unchanged.
struct Damage {
  const char* what;
  uint32_t entry;
  // Edits a fresh copy of the good file, or replaces it with another image altogether.
  std::function<void(std::vector<uint8_t>*)> harm;
  int32_t error;
  const char* notice;
  // Also selects the load mode: 1002 is loaded as a single element, the others as whole variables.
  uint32_t var = 1000;  // 1001 for entry 2; entry 4 goes to the CG
};

TEST_F(SaveLoadTest, DamagedFilesChangeNothing) {
  const std::vector<uint8_t> good = GoodFile();
  // Record layout used by the cases: entry number at +0, kind at +4, compressed size at +8,
  // payload size at +12, compressed data from +16.
  const uint32_t at1 = kxw::SaveEntryOffset(good, 1);
  const uint32_t at2 = kxw::SaveEntryOffset(good, 2);
  const uint32_t at4 = kxw::SaveEntryOffset(good, 4);
  // The inner lambda captures by value because it runs in the loop below, long after the arguments
  // of set32 are gone.
  auto set32 = [](size_t at, uint32_t v) { return [=](std::vector<uint8_t>* f) { kxw::WriteLe32(f, at, v); }; };
  // A file image whose entry 1 holds `payload` (kind 0).
  auto with_payload = [](std::vector<uint8_t> payload, uint8_t kind = 0) {
    return [=](std::vector<uint8_t>* f) { *f = kxw::SaveFileImage({{1, kind, payload}}); };
  };
  std::vector<uint8_t> bad_count = kxw::SaveIntPayload({}, {5});
  // The field at 8 counts bytes, not values: 16 is two integers of 8 bytes, where a scalar has
  // one.
  kxw::WriteLe32(&bad_count, 8, 16);  // two values claimed for a scalar
  std::vector<uint8_t> huge_count = kxw::SaveIntPayload({}, {5});
  // 40000008 bytes would be 5000001 integers; this case expects a numbered error instead of the
  // notice.
  kxw::WriteLe32(&huge_count, 8, 40000008);
  std::vector<uint8_t> long_text = kxw::SaveStringPayload({}, {"abc"});
  kxw::WriteLe32(&long_text, 12, 4);  // the text runs past the payload
  const Damage cases[] = {
      {"magic", 1, [](std::vector<uint8_t>* f) { (*f)[0] = 'Q'; }, 108030, nullptr},
      {"short file", 1, [](std::vector<uint8_t>* f) { f->resize(3); }, 108030, nullptr},
      {"version", 1, set32(4, 0xC1), 108040, nullptr},
      {"table cut off", 1, [](std::vector<uint8_t>* f) { f->resize(12); }, 0, "Load Error."},
      {"offset past the end", 1, set32(16, 0x7FFFFFF0), 0, "Load Error."},
      {"offset into the table", 1, set32(16, 200), 0, "Load Error."},
      {"offset between records", 1, set32(16, at1 + 3), 0, "Load Error."},
      {"kind", 1, [=](std::vector<uint8_t>* f) { (*f)[at1 + 4] = 7; }, 0, "Load Error."},
      {"compressed size past the end", 2, set32(at2 + 8, 1u << 30), 0, "Load Error."},
      {"payload size too large", 2, set32(at2 + 12, 0xFFFFFFF0u), 0, "Load Error."},
      {"payload size larger than the data", 2,
       [=](std::vector<uint8_t>* f) { kxw::WriteLe32(f, at2 + 12, kxw::ReadLe32(*f, at2 + 12) + 8); }, 0,
       "Load Error."},
      {"truncated zlib data", 4,
       [=](std::vector<uint8_t>* f) {
         // Keeps the header and half of the compressed bytes.
         f->resize(at4 + 16 + kxw::ReadLe32(*f, at4 + 8) / 2);
         // The stored size is set to what is left, so that the size agrees with the file and the
         // refusal has to come from the unfinished zlib stream.
         kxw::WriteLe32(f, at4 + 8, static_cast<uint32_t>(f->size() - at4 - 16));
       },
       0, "Load Error."},
      {"corrupt zlib data", 2, [=](std::vector<uint8_t>* f) { (*f)[at2 + 16 + 5] ^= 0x55; }, 0, "Load Error."},
      {"value count", 1, with_payload(bad_count), 0, "Load Error."},
      {"text past the payload", 1, with_payload(long_text), 0, "Load Error.", 1002},
      {"byte count above the limit", 1, with_payload(huge_count), 108070, nullptr},
      {"type out of range", 1, with_payload({9, 0, 0, 0, 0, 0, 0, 0}), 900000, nullptr},
      {"dimension count out of range", 1, with_payload({1, 0, 0, 0, 9, 0, 0, 0}), 900000, nullptr},
  };
  // One CG serves all the cases, since none of them may replace it.
  ObjectTreeNode* cg = AddTestCg("W0/bg", 5, 4, 4, 0xFF112233);
  for (const Damage& c : cases) {
    std::vector<uint8_t> file = good;
    c.harm(&file);
    const std::vector<std::string> before = Dump(1001);
    const std::vector<std::string> texts = Dump(1002);
    const int r =
        c.entry == 4 ? LoadCg(file, 4, cg) : LoadVar(file, c.entry, c.entry == 2 ? 1001 : c.var, 0, c.var != 1002);
    // Take also resets the error reporting. Without that, only the first numbered error would show
    // a dialog and later cases would read 0.
    const Reports reports = Take();
    EXPECT_EQ(r, -1) << c.what;
    EXPECT_EQ(reports.error, c.error) << c.what;
    if (c.notice) {
      EXPECT_EQ(reports.notices, std::vector<std::string>{c.notice}) << c.what;
    } else {
      EXPECT_TRUE(reports.notices.empty()) << c.what;
    }
    EXPECT_EQ(GetIntegerElement(1000, 0), 1) << c.what;
    EXPECT_EQ(Dump(1001), before) << c.what;
    EXPECT_EQ(Dump(1002), texts) << c.what;
    // Comparing the node pointer, not just the path, shows that the old CG was not swapped for a
    // new one.
    EXPECT_EQ(FindTreeNode(&CgTreeRoot, "W0/bg", 0), cg) << c.what;
    EXPECT_EQ(CgRecordOf(cg)->width, 4) << c.what;
  }
}

TEST_F(SaveLoadTest, TypeAndDimensionMismatches) {
  const std::vector<uint8_t> file = GoodFile();
  ObjectTreeNode* cg = AddTestCg("W0/bg", 5, 4, 4, 0xFF112233);
  struct Case {
    const char* what;
    // The loads run in the loop below and capture by reference, so `file` and `cg` must outlive
    // the table.
    std::function<int()> load;
    int32_t error;
  };
  const Case cases[] = {
      {"integer into a double", [&] { return LoadVar(file, 1, 1003, 0, true); }, 102120},
      {"string into an integer", [&] { return LoadVar(file, 3, 1000, 0, true); }, 102120},
      {"3x4 into 12", [&] { return LoadVar(file, 2, 1004, 0, true); }, 108080},
      {"element into a whole array", [&] { return LoadVar(file, 1, 1001, 0, true); }, 108080},
      {"array into one element", [&] { return LoadVar(file, 2, 1001, 3, false); }, 108080},
      {"CG into a variable", [&] { return LoadVar(file, 4, 1000, 0, true); }, 108050},
      {"variable into a CG", [&] { return LoadCg(file, 1, cg); }, 108100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.load(), -1) << c.what;
    EXPECT_EQ(Take().error, c.error) << c.what;
  }
  // 4x3 against the stored 3x4: the number of dimensions and the 12 elements agree and only the
  // sides differ, which has its own error, 108090 rather than 108080.
  DeclareInt(1005, {4, 3}, 0);
  EXPECT_EQ(LoadVar(file, 2, 1005, 0, true), -1);
  EXPECT_EQ(Take().error, 108090);
  // An undeclared variable is left without a report.
  EXPECT_EQ(LoadVar(file, 1, 1050, 0, true), -1);
  EXPECT_EQ(Take().error, 0);
  EXPECT_EQ(GetIntegerElement(1000, 0), 1);
  EXPECT_EQ(CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/bg", 0))->width, 4);
}

TEST_F(SaveLoadTest, DamagedCgEntriesKeepTheOldCg) {
  ObjectTreeNode* cg = AddTestCg("W0/bg", 5, 4, 4, 0xFF112233);
  std::vector<uint8_t> wrong_image = kxw::SaveCgPayload(2, 3, Pixels(2, 3));
  kxw::WriteLe32(&wrong_image, 0, 1516);
  // The header claims 2x3, which needs 24 bytes, but only the 16 bytes of a 2x2 image follow.
  std::vector<uint8_t> short_pixels = kxw::SaveCgPayload(2, 3, Pixels(2, 2));
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
    int32_t error;
    size_t notices;
  };
  const Case cases[] = {
      {"record image size", wrong_image, 108110, 0},
      {"pixel count", short_pixels, 0, 1},
      {"too wide", kxw::SaveCgPayload(9000, 1, Pixels(9000, 1)), 100010, 1},
      {"too tall", kxw::SaveCgPayload(1, 9000, Pixels(1, 9000)), 100010, 1},
  };
  for (const Case& c : cases) {
    // The damaged payload is wrapped in a well-formed file, so the refusal comes from the CG data
    // and not from the file structure.
    const std::vector<uint8_t> file = kxw::SaveFileImage({{1, 1, c.payload}});
    EXPECT_EQ(LoadCg(file, 1, cg), -1) << c.what;
    const Reports r = Take();
    EXPECT_EQ(r.error, c.error) << c.what;
    EXPECT_EQ(r.notices.size(), c.notices) << c.what;
    EXPECT_EQ(FindTreeNode(&CgTreeRoot, "W0/bg", 0), cg) << c.what;
    // The last pixel of the 4x4 CG still has its fill colour, so the old pixels were kept along
    // with the node.
    EXPECT_EQ(CgPixel(CgRecordOf(cg), 3, 3), 0xFF112233u) << c.what;
  }
}

}  // namespace
