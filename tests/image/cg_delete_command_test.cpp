// The CG delete command through writer-made scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/dirty_areas.h"
#include "image/cg_command_fixture.h"
#include "support/writer/image_bmp_builder.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

// Runs CG delete commands in scripts and then inspects the tree they leave. MakeTree builds the
// CGs, a later command or a second script deletes some of them, and the tests check surviving
// nodes, image reference counts, the root's dirty area and whether the script went on. RunMore is
// what lets a second script see the first one's tree.
class CgDeleteTest : public CgGameTest {};

std::vector<uint8_t> OnePixelBmp(uint32_t colour) {
  kxw::BmpFixture f;
  f.pixels = {colour};
  return kxw::BuildBmp(f);
}

void MakeTree(kxw::ScriptWriter& s) {
  s.Cmd(cmd::kCgSet,
        {StrArg(kw::kCgPath, "f/"), IntArg(kw::kCgWidth, 8), IntArg(kw::kCgHeight, 8), IntArg(kw::kCgOrder, 1)});
  s.Cmd(cmd::kCgSet,
        {StrArg(kw::kCgPath, "f/g/"), IntArg(kw::kCgWidth, 4), IntArg(kw::kCgHeight, 4), IntArg(kw::kCgOrder, 1)});
  s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "f/g/deep"), StrArg(kw::kCgFile, "red"), IntArg(kw::kCgOrder, 1)});
  s.Cmd(cmd::kCgSet,
        {StrArg(kw::kCgPath, "f/a"), StrArg(kw::kCgFile, "red"), IntArg(kw::kCgOrder, 2), IntArg(kw::kCgX, 30)});
  // Comes last because it shares the image of f/a, which must exist by then.
  s.Cmd(cmd::kCgSet, {StrArg(kw::kCgPath, "keep"), StrArg(kw::kCgShare, "f/a"), IntArg(kw::kCgOrder, 2)});
}

TEST_F(CgDeleteTest, FolderGoesWithEverythingBelowItAndSharersKeepTheImage) {
  AddFile("red.bmp", OnePixelBmp(0xFFFF0000));
  EXPECT_EQ(Run({}, MakeTree), 0);
  // Forgets the dirty areas left by building the tree, so what is found later comes from the
  // delete.
  ResetCgDirtyTree(Node("W0", 1));
  EXPECT_EQ(RunMore([](kxw::ScriptWriter& s) { s.Cmd(cmd::kCgDelete, {StrArg(0, "f/")}); }), 0);
  const ObjectTreeNode* w0 = Node("W0", 1);
  ASSERT_EQ(w0->child_count, 1u);
  EXPECT_STREQ(w0->first_child->name, "keep");
  const CgRecord* keep = Cg("W0/keep");
  EXPECT_EQ(keep->ref_count, 1);
  EXPECT_EQ(CgPixel(keep, 0, 0), 0xFFFF0000u);
  // The deleted folder's area is to be recomposed.
  const CgRecord* root = CgRecordOf(w0);
  EXPECT_EQ(root->has_dirty_rect, 1);
  EXPECT_EQ(root->dirty.left, 0);
  // The edge is inclusive: an 8 wide folder at 0 ends at 7. f/a at x 30 lies outside its folder
  // and does not widen the area.
  EXPECT_EQ(root->dirty.right, 7);
}

TEST_F(CgDeleteTest, PlainCgsAndMissingOnes) {
  AddFile("red.bmp", OnePixelBmp(0xFFFF0000));
  EXPECT_EQ(Run({IntVar(1000)},
                [](kxw::ScriptWriter& s) {
                  MakeTree(s);
                  s.Cmd(cmd::kCgDelete, {StrArg(0, "f/a")});
                  // A folder path does not name the CG of the same name, and missing CGs are no error.
                  s.Cmd(cmd::kCgDelete, {StrArg(0, "keep/")});
                  s.Cmd(cmd::kCgDelete, {StrArg(0, "f/nothing")});
                  // Reached only if no delete stopped the script; variable 1000 then reads 1.
                  s.Assign(Ref(1000), N(1));
                }),
            0);
  EXPECT_EQ(Int(1000), 1);
  EXPECT_EQ(Node("W0/f/a"), nullptr);
  EXPECT_NE(Node("W0/f/g/deep"), nullptr);
  ASSERT_NE(Cg("W0/keep"), nullptr);
  EXPECT_EQ(Cg("W0/keep")->ref_count, 1);
  EXPECT_EQ(CgPixel(Cg("W0/keep"), 0, 0), 0xFFFF0000u);
}

TEST_F(CgDeleteTest, PathErrorsStopTheScript) {
  // A path the rules refuse, and a folder on the way that does not exist.
  for (const char* path : {"./a b", "no/such/folder/"}) {
    // Each path gets a fresh game; the framework's own SetUp and TearDown still pair up around the
    // loop.
    TearDown();
    SetUp();
    EXPECT_EQ(Run({IntVar(1000)},
                  [&](kxw::ScriptWriter& s) {
                    s.Cmd(cmd::kCgDelete, {StrArg(0, path)});
                    s.Assign(Ref(1000), N(1));
                  }),
              std::string(path) == "./a b" ? 100242 : 100230);
    EXPECT_EQ(Int(1000), 0);
  }
}

}  // namespace
