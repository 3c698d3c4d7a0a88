/*
 * Exercises a tree of named nodes from the bottom up: name hashes and byte tables first, then path
 * resolution, then the ordered sibling links and lookups by path. Nodes created by the tests hang
 * below a root held in the fixture, and teardown frees whatever is still linked there. Refusals
 * are observed through recorded notices and the stop flag, so error reporting is reset before each
 * fixture test. Resolution only rewrites text, while lookup and creation walk existing folders and
 * fail if one is missing.
 */
#include "script/object_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fake/fake_notice.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "support/writer/error_text_writer.h"

namespace {

// The root is a member, not a heap node, so cleanup frees its descendants but must not pass the
// root itself to FreeTreeNode.
class TreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    ResetObjectTrees();
  }
  void TearDown() override {
    FreeAll(&root_);
    RemoveFakeNotices();
  }
  // Frees children before their parent. The next sibling is read before the node is freed, because
  // its link is gone afterwards, and the parent's end pointers are cleared so that they do not
  // dangle.
  static void FreeAll(ObjectTreeNode* n) {
    ObjectTreeNode* c = n->first_child;
    while (c) {
      ObjectTreeNode* next = c->next_sibling;
      FreeAll(c);
      FreeTreeNode(c);
      c = next;
    }
    n->first_child = n->last_child = nullptr;
  }
  // Follows the forward links only, so a broken prev_sibling or last_child would go unnoticed here
  // and needs its own check.
  std::vector<int64_t> Keys(ObjectTreeNode* parent) {
    std::vector<int64_t> keys;
    for (ObjectTreeNode* c = parent->first_child; c; c = c->next_sibling) keys.push_back(c->order_key);
    return keys;
  }
  ObjectTreeNode root_{};
};

TEST(TreeHash, KnownValues) {
  // These values fit a low half that sums the bytes and a high half that sums the running totals:
  // 97 + 98 + 99 = 294 = 0x0126, and 97 + 195 + 294 = 586 = 0x024A.
  EXPECT_EQ(TreeNameHash("abc", 3), 0x024A0126u);
  EXPECT_EQ(TreeNameHash("SYSTEM", 6), 0x06CE01E5u);
  // The added top bit is the one that folder nodes carry in name_hash.
  EXPECT_EQ(TreeNameHash("W0", 2) + 0x80000000u, 0x80DE0087u);
  EXPECT_EQ(TreeNameHash("", 0), 0u);
}

TEST(CharTables, LeadAndSpecial) {
  EXPECT_EQ(LeadByteTable[0x80], 0);
  EXPECT_EQ(LeadByteTable[0x81], 1);
  EXPECT_EQ(LeadByteTable[0xFE], 1);
  EXPECT_EQ(LeadByteTable[0xFF], 0);
  int special = 0;
  // The sum over the whole table equals the sum of the three named entries, so no other byte adds
  // to it.
  for (int b = 0; b < 256; ++b) special += PathSpecialCharTable[b];
  EXPECT_EQ(special, 3);
  EXPECT_EQ(PathSpecialCharTable['.'] + PathSpecialCharTable['/'] + PathSpecialCharTable[':'], 3);
}

// A result of 1 marks a path whose name is followed by a final slash, which is dropped from the
// output; 0 covers the other accepted paths, including a bare ":/".
struct ResolveCase {
  const char* path;
  const char* current;
  int8_t result;
  const char* output;
};

// A leading colon ignores the current folder. Going up at the top stays there: "a/../../b" from W0
// drops a, then W0, and leaves "b". A final ".." with no slash after it is kept as a name, and a
// doubled slash is preserved unless a later ".." removes it.
TEST_F(TreeTest, ResolveTable) {
  const ResolveCase cases[] = {
      {"abc", "W0", 0, "W0/abc"},    {"abc/", "W0", 1, "W0/abc"},
      {":abc/", "W0", 1, "abc"},     {"/abc", "W0", 0, "W0/abc"},
      {"a/./b", "W0", 0, "W0/a/b"},  {"a/b/../c", "W0", 0, "W0/a/c"},
      {":a/../b", "W0", 0, "b"},     {":../a", "W0", 0, "a"},
      {"a//b", "W0", 0, "W0/a//b"},  {":", "W0", 0, ""},
      {":/", "W0", 0, ""},           {"a b", "W0", 0, "W0/a b"},
      {"", "W0", 0, "W0/"},          {"", "", 0, ""},
      {"abc", "", 0, "abc"},         {"x/..", "", 0, "x/.."},
      {".hidden", "", 0, ".hidden"}, {"a/../../b", "W0", 0, "b"},
      {":a//../b", "", 0, "b"},      {"../x", "", 0, "x"},
  };
  for (const ResolveCase& c : cases) {
    char out[kTreePathSize];
    EXPECT_EQ(ResolveTreePath(out, c.path, c.current, 0), c.result) << c.path;
    EXPECT_STREQ(out, c.output) << c.path;
  }
  EXPECT_TRUE(TheFakeNotices.ErrorCodes().empty());
}

TEST_F(TreeTest, ResolveKeepsTwoByteCharacters) {
  // 0x95 0x5C: the second byte is '\' and 0x83 0x2F would be '/' if taken alone.
  const char path[] = {'\x83', '\x41', '/', '\x95', '\x5C', 0};
  char out[kTreePathSize];
  EXPECT_EQ(ResolveTreePath(out, path, "W0", 0), 0);
  EXPECT_EQ(std::string(out), std::string("W0/") + path);
}

TEST_F(TreeTest, SpaceInPathIsRefused) {
  char out[kTreePathSize];
  // The space is in a folder component; in the last component, as in "a b", it is accepted.
  EXPECT_EQ(ResolveTreePath(out, "a b/c", "W0", 0), -1);
  EXPECT_EQ(TheFakeNotices.ErrorCodes(), std::vector<int32_t>{100242});
  EXPECT_EQ(StopFlag.load(), 1);
  EXPECT_EQ(ResolveTreePath(out, "a b/c", "", 1), 0);
  EXPECT_STREQ(out, "a b/c");
}

TEST_F(TreeTest, OverlongPathsAreRefusedNotTruncated) {
  std::string long_name(300, 'a');
  std::string cur(200, 'c');
  char out[kTreePathSize];
  EXPECT_EQ(ResolveTreePath(out, long_name.c_str(), "W0", 0), -1);
  // The joined text would be 200 + 1 + 102 = 303 bytes. Refusal leaves an empty string in the
  // buffer, not a partial path.
  EXPECT_EQ(ResolveTreePath(out, (std::string(100, 'b') + "/x").c_str(), cur.c_str(), 0), -1);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(TheFakeNotices.ErrorCodes(), std::vector<int32_t>{100243});
  // 255 bytes fit.
  std::string fits(252, 'f');
  // 2 bytes of "W0", the slash and 252 more make 255, before the terminating null.
  EXPECT_EQ(ResolveTreePath(out, fits.c_str(), "W0", 0), 0);
  EXPECT_EQ(std::string(out).size(), 255u);
}

// A new node goes behind existing nodes with the same key, and positions count from 1.
TEST_F(TreeTest, OrderKeysKeepInsertionOrderAmongEquals) {
  ObjectTreeNode* five_a = CreateTreeNode(&root_, "a", 0, 5);
  CreateTreeNode(&root_, "b", 0, 3);
  ObjectTreeNode* five_b = CreateTreeNode(&root_, "c", 0, 5);
  CreateTreeNode(&root_, "d", 0, 1);
  EXPECT_EQ(Keys(&root_), (std::vector<int64_t>{1, 3, 5, 5}));
  EXPECT_EQ(TreeNthChild(&root_, 3), five_a);
  EXPECT_EQ(TreeNthChild(&root_, 4), five_b);
  EXPECT_EQ(root_.child_count, 4u);
  EXPECT_EQ(root_.last_child, five_b);
  // Negative keys order below positive ones (signed comparison).
  ObjectTreeNode* neg = CreateTreeNode(&root_, "e", 0, INT64_MIN);
  // Compared as unsigned, INT64_MIN would be 2^63 and sort last.
  EXPECT_EQ(root_.first_child, neg);
}

TEST_F(TreeTest, SetNodeOrderRelinks) {
  ObjectTreeNode* only = CreateTreeNode(&root_, "only", 0, 7);
  // Moving the sole child empties the list for a moment, so both end pointers must be set again
  // and the count must return to 1.
  EXPECT_EQ(SetNodeOrder(only, 9), 1);
  EXPECT_EQ(root_.first_child, only);
  EXPECT_EQ(root_.last_child, only);
  EXPECT_EQ(root_.child_count, 1u);
  EXPECT_EQ(only->order_key, 9);

  ObjectTreeNode* first = CreateTreeNode(&root_, "first", 0, 1);
  ObjectTreeNode* last = CreateTreeNode(&root_, "last", 0, 20);
  // Middle node moves to the end; its neighbours now link to each other.
  EXPECT_EQ(SetNodeOrder(only, 20), 1);
  EXPECT_EQ(first->next_sibling, last);
  EXPECT_EQ(last->prev_sibling, first);
  // The keys are now 1, 20, 20, and the moved node lands behind the equal key already there.
  EXPECT_EQ(last->next_sibling, only);
  EXPECT_EQ(root_.last_child, only);
  EXPECT_EQ(only->next_sibling, nullptr);
  EXPECT_EQ(root_.child_count, 3u);
  EXPECT_EQ(SetNodeOrder(nullptr, 1), 0);
  // The root has no parent list to be reordered in.
  EXPECT_EQ(SetNodeOrder(&root_, 1), 0);
}

TEST_F(TreeTest, UnlinkEndsAndMiddle) {
  ObjectTreeNode* a = CreateTreeNode(&root_, "a", 0, 1);
  ObjectTreeNode* b = CreateTreeNode(&root_, "b", 0, 2);
  ObjectTreeNode* c = CreateTreeNode(&root_, "c", 0, 3);
  UnlinkTreeNode(b);
  EXPECT_EQ(a->next_sibling, c);
  EXPECT_EQ(c->prev_sibling, a);
  UnlinkTreeNode(a);
  EXPECT_EQ(root_.first_child, c);
  EXPECT_EQ(c->prev_sibling, nullptr);
  UnlinkTreeNode(c);
  EXPECT_EQ(root_.first_child, nullptr);
  EXPECT_EQ(root_.last_child, nullptr);
  EXPECT_EQ(root_.child_count, 0u);
  UnlinkTreeNode(nullptr);
  // Unlinking does not free, and teardown can no longer reach these nodes.
  FreeTreeNode(a);
  FreeTreeNode(b);
  FreeTreeNode(c);
}

TEST_F(TreeTest, NthChild) {
  ObjectTreeNode* one = CreateTreeNode(&root_, "x", 0, 0);
  EXPECT_EQ(TreeNthChild(&root_, 0), one);
  // Zero and negative positions mean the first child, whereas a position past the end gives null.
  EXPECT_EQ(TreeNthChild(&root_, -5), one);
  EXPECT_EQ(TreeNthChild(&root_, 1), one);
  EXPECT_EQ(TreeNthChild(&root_, 2), nullptr);
}

TEST_F(TreeTest, LeafAndFolderOfOneNameLiveSideBySide) {
  ObjectTreeNode* folder = CreateTreeNode(&root_, "x", 1, 1);
  ObjectTreeNode* leaf = CreateTreeNode(&root_, "x", 0, 2);
  // The last argument selects the kind: 0 for a leaf, 1 for a folder, 2 for either.
  EXPECT_EQ(FindTreeNode(&root_, "x", 0), leaf);
  EXPECT_EQ(FindTreeNode(&root_, "x", 1), folder);
  EXPECT_EQ(FindTreeNode(&root_, "x", 2), folder);
  EXPECT_EQ(folder->name_hash & 0x80000000u, 0x80000000u);
  EXPECT_EQ(leaf->name_hash & 0x80000000u, 0u);
  EXPECT_EQ(FindTreeNode(nullptr, "x", 2), nullptr);
  // A missing final name is an ordinary null result without an error, unlike a missing folder on
  // the way.
  EXPECT_EQ(FindTreeNode(&root_, "y", 2), nullptr);
  EXPECT_TRUE(TheFakeNotices.ErrorCodes().empty());
}

TEST_F(TreeTest, NestedCreateFindAndMissingFolders) {
  ObjectTreeNode* w0 = CreateTreeNode(&root_, "W0", 1, 0);
  ObjectTreeNode* sub = CreateTreeNode(&root_, "W0/sub", 1, 0);
  ObjectTreeNode* leaf = CreateTreeNode(&root_, "W0/sub/pic", 0, 0);
  ObjectTreeNode* empty = CreateTreeNode(&root_, "W0/", 0, 0);  // the empty leaf name is valid
  ASSERT_TRUE(w0 && sub && leaf && empty);
  EXPECT_EQ(empty->name_length, 0u);
  EXPECT_EQ(FindTreeNode(&root_, "W0/sub/pic", 0), leaf);
  EXPECT_EQ(ResolveParentNode("W0/sub/pic", &root_), sub);
  // Without a slash the parent is the starting node itself.
  EXPECT_EQ(ResolveParentNode("W0", &root_), &root_);

  char out[kTreePathSize];
  ASSERT_EQ(ResolveTreePath(out, "sub//pic", "W0", 0), 0);
  // Resolution keeps "W0/sub//pic", and the empty component between the slashes is then sought as
  // a folder under sub, where none exists.
  EXPECT_EQ(FindTreeNode(&root_, out, 0), nullptr);
  EXPECT_EQ(CreateTreeNode(&root_, "nope/x", 0, 0), nullptr);
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);  // only the first error shows the dialog
  EXPECT_EQ(seen[0].code, 100230);
  EXPECT_EQ(CreateTreeNode(&root_, nullptr, 0, 0), nullptr);
  EXPECT_EQ(StopFlag.load(), 1);
}

TEST_F(TreeTest, MissingFolderNamesTheComponent) {
  std::vector<uint8_t> image = kxw::ErrorTextFile({{100230, "no folder [%s]"}});
  auto* data = static_cast<uint8_t*>(std::malloc(image.size()));
  std::memcpy(data, image.data(), image.size());
  ASSERT_EQ(InstallErrorTextImage(data, static_cast<uint32_t>(image.size())), 0);
  CreateTreeNode(&root_, "W0", 1, 0);
  EXPECT_EQ(FindTreeNode(&root_, "W0/gone/pic", 0), nullptr);
  auto seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, 100230);
  // The message receives the folder that failed, neither the whole path nor the leaf "pic".
  EXPECT_EQ(seen[0].body, "no folder [gone]");
}

}  // namespace
