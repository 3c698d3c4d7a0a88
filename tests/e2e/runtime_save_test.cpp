// The save-data commands run from scripts: staging and writing, loading whole variables, single
// elements and CGs, and the errors a script meets.
#include <filesystem>

#include "e2e/runtime_test_support.h"
#include "script/data/save_data.h"
#include "script/vm/command_table.h"
#include "support/writer/cg_tree_fixture.h"
#include "support/writer/save_file_writer.h"

namespace {

using kxw::ScriptWriter;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

// Types of the declared variables. Decl fills in the initial text only for type 3.
constexpr uint8_t kInt = 1, kFloat = 2, kStr = 3;

class RuntimeSaveTest : public RuntimeGameTest {
 protected:
  // The base fixture comes up first and the CG tree is built on it, with TearDown going in
  // reverse. Some tests call the pair again between their cases, so both must work repeatedly on
  // one object.
  void SetUp() override {
    RuntimeGameTest::SetUp();
    ResetTestCgTree(640, 480);
    AddTestCgFolder("W0", 0, 640, 480);
  }
  void TearDown() override {
    ClearTestCgTree();
    RuntimeGameTest::TearDown();
  }
  // Each helper fills one keyword of the save and load commands. A save without File only stages
  // its entry in memory; a save with File writes the staged entries together with its own.
  static kxw::ArgSpec File(const char* name) { return kxw::StrArg(kw::kSaveFile, name); }
  static kxw::ArgSpec Entry(int64_t k) { return kxw::IntArg(kw::kSaveEntry, k); }
  static kxw::ArgSpec Var(const kxw::Bytecode& ref) { return kxw::Arg(kw::kSaveVar, ref); }
  static kxw::ArgSpec Cg(const char* path) { return kxw::StrArg(kw::kSaveCg, path); }
};

TEST_F(RuntimeSaveTest, SaveAndLoadVariables) {
  // Variables 1000 to 1002 are the sources and 1010 to 1013 the destinations. 1014 starts at -1
  // and shows whether the script got past the failing load.
  std::vector<kxw::VarDecl> decls = {Decl(1000, kInt, {}, 5),         Decl(1001, kStr, {2, 3}, 0, "t"),
                                     Decl(1002, kFloat, {4}, 2),      Decl(1010, kInt, {}),
                                     Decl(1011, kStr, {2, 3}),        Decl(1012, kFloat, {4}),
                                     Decl(1013, kStr, {3}, 0, "old"), Decl(1014, kInt, {}, -1)};
  EXPECT_EQ(Run(decls,
                [&](ScriptWriter& s) {
                  // In a 2 x 3 array element {1, 2} is number 1 * 3 + 2 = 5, the last one, which
                  // is how the checks below read it.
                  s.Assign(E(1001, {1, 2}), T("last"), 0, kStr);
                  s.Cmd(cmd::kSaveDataSave, {Entry(1), Var(Ref(1000))});
                  s.Cmd(cmd::kSaveDataSave, {Entry(2), Var(Ref(1001))});
                  s.Cmd(cmd::kSaveDataSave, {Entry(3), Var(Ref(1002))});
                  // A plain array element is saved alone, like a scalar.
                  s.Cmd(cmd::kSaveDataSave, {File("Slot1"), Entry(4), Var(E(1001, {1, 2}))});
                  s.Cmd(cmd::kSaveDataLoad, {File("slot1"), Entry(1), Var(Ref(1010))});
                  // Letter case and the extension make no difference: Slot1, slot1 and SLOT1.SD
                  // all lead to the same file.
                  s.Cmd(cmd::kSaveDataLoad, {File("SLOT1.SD"), Entry(2), Var(Ref(1011))});
                  s.Cmd(cmd::kSaveDataLoad, {File("slot1"), Entry(3), Var(Ref(1012))});
                  // The destination has another shape than the array the element was saved from,
                  // which is allowed because one element goes into one element. Its neighbours
                  // must keep "old".
                  s.Cmd(cmd::kSaveDataLoad, {File("slot1"), Entry(4), Var(E(1013, {1}))});
                  // An empty entry is reported (with severity 1 it stops the engine after this
                  // instruction) and leaves the variable as it was.
                  s.Cmd(cmd::kSaveDataLoad, {File("slot1"), Entry(9), Var(Ref(1010))});
                  // Not reached, since the error before it stops the engine, so 1014 keeps its -1.
                  s.Assign(Ref(1014), N(1));
                }),
            102110);
  EXPECT_TRUE(std::filesystem::exists("savech/slot1.sd"));
  // Loaded by the first load, and untouched by the later one that found entry 9 empty.
  EXPECT_EQ(Int(1010), 5);
  EXPECT_EQ(Str(1011, 5), "last");
  EXPECT_EQ(Str(1011, 0), "t");
  EXPECT_EQ(Float(1012, 3), 2.0);
  EXPECT_EQ(Str(1013, 0), "old");
  EXPECT_EQ(Str(1013, 1), "last");
  EXPECT_EQ(Int(1014), -1);
}

TEST_F(RuntimeSaveTest, ScriptErrors) {
  struct Case {
    const char* what;
    std::function<void(ScriptWriter&)> body;
    int32_t error;
  };
  const std::vector<Case> cases = {
      {"staged twice",
       [](ScriptWriter& s) {
         // The first save has no file name, so entry 5 is still staged when the second one asks
         // for the same number.
         s.Cmd(cmd::kSaveDataSave, {Entry(5), Var(Ref(1000))});
         s.Cmd(cmd::kSaveDataSave, {Entry(5), Var(Ref(1000))});
       },
       102170},
      {"entry number out of range",
       [](ScriptWriter& s) {
         s.Cmd(cmd::kSaveDataSave, {Entry(1025), Var(Ref(1000))});
       },
       101000},
      {"name too long",
       [](ScriptWriter& s) {
         // The name has 33 characters. Neither a variable nor a CG is given here or in the next
         // case, and the error about the name comes all the same.
         s.Cmd(cmd::kSaveDataSave, {File("123456789012345678901234567890123"), Entry(1)});
       },
       102160},
      {"separator",
       [](ScriptWriter& s) {
         s.Cmd(cmd::kSaveDataSave, {File("Slot/1"), Entry(1)});
       },
       102150},
      {"missing file",
       [](ScriptWriter& s) {
         s.Cmd(cmd::kSaveDataLoad, {File("none"), Entry(1), Var(Ref(1000))});
       },
       102100},
      {"missing CG",
       [](ScriptWriter& s) {
         // The path is looked up in the current folder, which exists, so the CG itself is what is
         // missing. In the next case the folder is missing already, and that has its own error
         // number.
         s.Cmd(cmd::kSaveDataSave, {Entry(1), Cg("nothing")});
       },
       101250},
      {"missing folder",
       [](ScriptWriter& s) {
         s.Cmd(cmd::kSaveDataSave, {Entry(1), Cg("W9/a/b")});
       },
       100230},
      {"wrong type",
       [](ScriptWriter& s) {
         // The save succeeds and writes an integer, so the error comes from loading it into a
         // double.
         s.Cmd(cmd::kSaveDataSave, {File("t"), Entry(1), Var(Ref(1000))});
         s.Cmd(cmd::kSaveDataLoad, {File("t"), Entry(1), Var(Ref(1001))});
       },
       102120},
  };
  for (const Case& c : cases) {
    // Every case gets a fresh fixture, so that an entry left staged by one cannot disturb the
    // next. Tearing down first keeps the calls balanced with those the test framework makes around
    // the whole test.
    TearDown();
    SetUp();
    EXPECT_EQ(Run({Decl(1000, kInt, {}, 5), Decl(1001, kFloat, {}, 1)}, c.body), c.error) << c.what;
    // No case may change this variable, not even the last one, which tries to load into it.
    EXPECT_EQ(Float(1001), 1.0) << c.what;
  }
  // After a save the entry number can be staged again.
  TearDown();
  SetUp();
  // Entry 5 is staged, then written by the save of entry 6, which frees its number for the third
  // save. Entry 7 is staged and dropped by the free command, so its number can be used again too.
  EXPECT_EQ(Run({Decl(1000, kInt, {}, 5)},
                [](ScriptWriter& s) {
                  s.Cmd(cmd::kSaveDataSave, {Entry(5), Var(Ref(1000))});
                  s.Cmd(cmd::kSaveDataSave, {File("a"), Entry(6), Var(Ref(1000))});
                  s.Cmd(cmd::kSaveDataSave, {File("a"), Entry(5), Var(Ref(1000))});
                  s.Cmd(cmd::kSaveDataSave, {Entry(7), Var(Ref(1000))});
                  s.Cmd(cmd::kSaveBuffersFree);
                  s.Cmd(cmd::kSaveDataSave, {File("a"), Entry(7), Var(Ref(1000))});
                }),
            0);
  // The value at byte 8 matches the distinct entries saved to this file, 5, 6 and 7. Entry 5 was
  // saved twice and counts once, and the later saves kept what the file already had.
  EXPECT_EQ(kxw::ReadLe32(kxw::ReadBytesFromFile("savech/a.sd"), 8), 3u);
}

// The arguments of the texts: the load command and the declaration command of the variable's own
// type, and the path of a missing folder.
TEST_F(RuntimeSaveTest, ErrorTextsNameTheirArguments) {
  struct Case {
    const char* what;
    uint8_t saved_type, loaded_type;
    uint8_t declaration;  // command slot named by 102120
  };
  // The slot follows the loaded type alone: both loads into a double name slot 20, whatever was
  // saved.
  const Case cases[] = {
      {"integer into a double", kInt, kFloat, 20},
      {"double into an integer", kFloat, kInt, 36},
      {"integer into a string", kInt, kStr, 75},
      {"string into a double", kStr, kFloat, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // This text consists of nothing but its two arguments, so the check sees them directly. Run
    // copies the texts into the game, so they must be set before it.
    error_texts_ = {{102120, "%s|%s"}};
    EXPECT_EQ(Run({Decl(1000, c.saved_type, {}), Decl(1001, c.loaded_type, {})},
                  [](ScriptWriter& s) {
                    s.Cmd(cmd::kSaveDataSave, {File("t"), Entry(1), Var(Ref(1000))});
                    s.Cmd(cmd::kSaveDataLoad, {File("t"), Entry(1), Var(Ref(1001))});
                  }),
              102120);
    EXPECT_EQ(TakeErrorText(),
              std::string("102120: ") + CommandName(cmd::kSaveDataLoad) + "|" + CommandName(c.declaration));
  }
  TearDown();
  SetUp();
  error_texts_ = {{100230, "%s"}};
  // Relative to the current CG folder "W0".
  EXPECT_EQ(Run({}, [](ScriptWriter& s) { s.Cmd(cmd::kSaveDataSave, {Entry(1), Cg("none/b")}); }), 100230);
  // The text names the folder that was not found, with the current folder in front, and leaves out
  // the last part of the path, b.
  EXPECT_EQ(TakeErrorText(), "100230: W0/none");
}

TEST_F(RuntimeSaveTest, SaveAndLoadACg) {
  ObjectTreeNode* shot = AddTestCg("W0/shot", 2, 3, 2, 0);
  // Each pixel gets a value of its own, such as 0xFF000021 at x = 2, y = 1, so swapped axes or
  // shifted rows would show in the comparison.
  FillCgPixels(CgRecordOf(shot), [](int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(x * 16 + y); });
  // The target differs from the saved CG in size, pixels and position, so each of these must come
  // from the file for the checks to pass.
  ObjectTreeNode* view = AddTestCg("W0/view", 3, 8, 8, 0xFFFFFFFF);
  CgRecordOf(view)->x = 100;
  CgRecordOf(view)->y = 50;
  EXPECT_EQ(Run({},
                [](ScriptWriter& s) {
                  // The save names its CG relative to the current folder, the load spells out the
                  // folder after a colon.
                  s.Cmd(cmd::kSaveDataSave, {File("cg"), Entry(3), Cg("shot")});
                  s.Cmd(cmd::kSaveDataLoad, {File("cg"), Entry(3), Cg(":W0/view")});
                }),
            0);
  // Looked up by path again and not through the earlier pointer, so the check holds even if
  // loading replaces the node.
  const CgRecord* r = CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/view", 0));
  ASSERT_NE(r, nullptr);
  // The position is restored as well: 100 and 50 give way to the saved 0 and 0.
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(r->y, 0);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 2);
  EXPECT_EQ(CgPixelWords(r), CgPixelWords(CgRecordOf(FindTreeNode(&CgTreeRoot, "W0/shot", 0))));
}

}  // namespace
