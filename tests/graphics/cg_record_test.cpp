// CG records: defaults, sharing, destruction of nodes and folders, and the save image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "platform/charged_block.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

// What the hooks observe is kept at file level because they are plain functions with no context
// argument. SetUp resets it for each fixture test.
std::vector<std::string> destroyed;
ObjectTreeNode* window_root = nullptr;  // stands in for a window record's root CG
int textures_released = 0;

// Logs the names in the order of destruction, copying each while the node still exists. It also
// drops the window's root, as the owner of such a pointer has to, comparing the node and not the
// record, which other nodes may share.
void RecordDestroy(ObjectTreeNode* node, CgRecord*) {
  destroyed.push_back(node->name ? node->name : "<root>");
  if (window_root == node) window_root = nullptr;
}

// Hooks are reset before the test's own are added, so slots don't fill up from test to test.
// TearDown clears the tree first, while the hooks are still in place.
class CgRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestCgTree(640, 480);
    ResetCgRecordHooks();
    ASSERT_EQ(AddCgNodeDestroyHook(RecordDestroy), 0);
    SetCgTextureReleaseHook([](void*) { ++textures_released; });
    destroyed.clear();
    window_root = nullptr;
    textures_released = 0;
    AddTestCgFolder("W0", 1, 64, 64);
  }
  void TearDown() override {
    ClearTestCgTree();
    ResetCgRecordHooks();
  }
};

TEST_F(CgRecordTest, NewRecordDefaults) {
  ObjectTreeNode* n = CreateTreeNode(&CgTreeRoot, "W0/new", 0, 1);
  CgRecord* r = NewCgRecord(n);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->width, 1);
  EXPECT_EQ(r->height, 1);
  EXPECT_EQ(r->visible, 1);
  // Full opacity is 256, not 255, so that a shift by 8 leaves a value unchanged.
  EXPECT_EQ(r->opacity, 256);
  EXPECT_EQ(r->mask_level, 256);
  EXPECT_EQ(r->has_alpha, 0);
  EXPECT_EQ(r->ref_count, 1);
  EXPECT_EQ(r->sprite_setting23, 128);
  EXPECT_EQ(r->sprite_setting24, 0x808080);
  // A new record has a size of 1 x 1 but no pixel buffer yet.
  EXPECT_EQ(r->pixels, nullptr);
  EXPECT_EQ(r->mask_path[0], '\0');
  EXPECT_EQ(r->sprite_text[0], '\0');
  EXPECT_EQ(NewCgRecord(nullptr), nullptr);
  EXPECT_EQ(ShareCgRecord(nullptr, r), nullptr);
}

TEST_F(CgRecordTest, SharedRecordOutlivesOneOfItsNodes) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 2, 2, 0xFF00FF00);
  ObjectTreeNode* b = CreateTreeNode(&CgTreeRoot, "W0/b", 0, 2);
  CgRecord* r = CgRecordOf(a);
  EXPECT_EQ(ShareCgRecord(b, r), r);
  EXPECT_EQ(r->ref_count, 2);
  DestroyCgNode(a);
  // Destroying one node takes the count from 2 to 1; the record and its pixels stay for the other.
  EXPECT_EQ(r->ref_count, 1);
  EXPECT_EQ(CgPixel(CgRecordOf(b), 1, 1), 0xFF00FF00u);
  EXPECT_EQ(FindTreeNode(&CgTreeRoot, "W0/a", 0), nullptr);
}

TEST_F(CgRecordTest, DestroyingTheWindowRootLeavesTheWindowWithoutOne) {
  ObjectTreeNode* root = AddTestCg("W0/root", 1, 2, 2, 0);
  ObjectTreeNode* sharer = CreateTreeNode(&CgTreeRoot, "W0/sharer", 0, 2);
  ShareCgRecord(sharer, CgRecordOf(root));
  window_root = root;
  CgRecordOf(root)->window_mark = 1;
  // The sharer has the same marked record but is not the root node, so its end must not detach the
  // window.
  DestroyCgNode(sharer);
  EXPECT_EQ(window_root, root);
  DestroyCgNode(root);
  EXPECT_EQ(window_root, nullptr);
}

TEST_F(CgRecordTest, MarksAreClearedAndBuffersReleasedWithTheLastReference) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 2, 2, 0);
  ObjectTreeNode* b = CreateTreeNode(&CgTreeRoot, "W0/b", 0, 2);
  CgRecord* r = ShareCgRecord(b, CgRecordOf(a));
  r->window_mark = 1;
  r->text_mark = 1;
  // The zeroed table leaves null slots between frames 0 and 5, so the release has to go over the
  // whole table and not stop at the first null. Texture slots 0 and 200 test the same.
  r->frame_table = static_cast<uint8_t**>(std::calloc(kCgFrameTableSize, sizeof(uint8_t*)));
  r->frame_table[0] = static_cast<uint8_t*>(ResizeChargedBlock(nullptr, 100));
  r->frame_table[5] = static_cast<uint8_t*>(ResizeChargedBlock(nullptr, 100));
  static int texture_a, texture_b;
  r->tile_textures[0] = &texture_a;
  r->tile_textures[200] = &texture_b;
  DestroyCgNode(a);
  // The marks go with the first node, though the record lives on. r can be read here because b
  // still holds it; after the second destruction it must not be touched.
  EXPECT_EQ(r->window_mark, 0);
  EXPECT_EQ(r->text_mark, 0);
  EXPECT_EQ(textures_released, 0);
  DestroyCgNode(b);  // frees pixels, frame table and frames (the leak checker watches)
  EXPECT_EQ(textures_released, 2);
}

TEST_F(CgRecordTest, CountAtZeroOrBelowFreesNothing) {
  ObjectTreeNode* a = AddTestCg("W0/a", 1, 2, 2, 0);
  CgRecord* r = CgRecordOf(a);
  // Forces a count that is already used up. The node goes, but the count isn't lowered further and
  // nothing is freed, so the test has to free the pixels and then the record itself.
  r->ref_count = 0;
  DestroyCgNode(a);
  EXPECT_EQ(r->ref_count, 0);
  FreeCgPixels(r->pixels);
  std::free(r);
}

TEST_F(CgRecordTest, FolderDeletionGoesDeepestFirst) {
  ObjectTreeNode* f = AddTestCgFolder("W0/f", 1, 8, 8);
  AddTestCg("W0/f/x", 1, 1, 1, 0);
  AddTestCgFolder("W0/f/g", 2, 4, 4);
  AddTestCg("W0/f/g/y", 1, 1, 1, 0);
  AddTestCg("W0/f/z", 3, 1, 1, 0);
  DeleteCgFolder(f);
  // Siblings go in order, and a folder follows its own contents: g comes after y but before z, and
  // f is last.
  EXPECT_EQ(destroyed, (std::vector<std::string>{"x", "y", "g", "z", "f"}));
  EXPECT_EQ(CgTreeRoot.first_child->first_child, nullptr);

  ObjectTreeNode* h = AddTestCgFolder("W0/h", 1, 8, 8);
  AddTestCg("W0/h/q", 1, 1, 1, 0);
  // Removes the contents alone; h stays usable with its child list and count reset.
  DeleteCgChildren(h);
  EXPECT_EQ(h->first_child, nullptr);
  EXPECT_EQ(h->child_count, 0u);
}

// There are four slots and SetUp has taken one. Adding the same hook again succeeds without using
// another, or the third of the new hooks would already fail.
TEST_F(CgRecordTest, HookSlotsAreLimitedAndNotDoubled) {
  EXPECT_EQ(AddCgNodeDestroyHook(RecordDestroy), 0);
  EXPECT_EQ(AddCgNodeDestroyHook([](ObjectTreeNode*, CgRecord*) {}), 0);
  EXPECT_EQ(AddCgNodeDestroyHook([](ObjectTreeNode*, CgRecord*) {}), 0);
  EXPECT_EQ(AddCgNodeDestroyHook([](ObjectTreeNode*, CgRecord*) {}), 0);
  EXPECT_EQ(AddCgNodeDestroyHook([](ObjectTreeNode*, CgRecord*) {}), -1);
}

TEST(CgRecordImage, FieldsAtTheirOffsetsAndNoAddresses) {
  CgRecord r{};
  r.window_mark = 1;
  r.dirty_count = 0x01020304;
  r.update = {-1, 2, 3, 4};
  r.ref_count = 7;
  r.x = -5;
  r.y = 0x1122334455667788;
  r.width = 640;
  r.height = 480;
  r.opacity = 200;
  r.blend_mode = 18;
  r.visible = 1;
  uint8_t pixel_storage[8];
  // A real address is set so that the zero expected at offset 128 proves it is left out.
  r.pixels = pixel_storage;
  r.sprite_setting24 = 0x808080;
  r.sprite_setting27 = -2;
  r.tile_heights[31] = 0xAABBCCDD;
  r.sprite_setting18 = 1.5f;
  // The buffer starts uninitialized, so the zeros expected below must come from the writer.
  uint8_t image[kCgRecordImageSize];
  WriteCgRecordImage(&r, image);
  // Fields are copied out by memcpy because the byte buffer has no alignment guarantee for wider
  // types.
  auto i32 = [&](size_t o) {
    int32_t v;
    std::memcpy(&v, image + o, 4);
    return v;
  };
  auto i64 = [&](size_t o) {
    int64_t v;
    std::memcpy(&v, image + o, 8);
    return v;
  };
  EXPECT_EQ(image[0], 1);
  EXPECT_EQ(i32(4), 0x01020304);
  EXPECT_EQ(i64(8), -1);
  EXPECT_EQ(i64(32), 4);
  EXPECT_EQ(i64(80), 7);
  EXPECT_EQ(i64(88), -5);
  EXPECT_EQ(i64(96), 0x1122334455667788);
  EXPECT_EQ(i32(104), 640);
  EXPECT_EQ(i32(108), 480);
  EXPECT_EQ(image[112], 200);
  EXPECT_EQ(image[119], 18);
  EXPECT_EQ(image[121], 1);
  EXPECT_EQ(i32(128), 0) << "the pixel pointer is not written";
  EXPECT_EQ(static_cast<uint32_t>(i32(284 + 31 * 4)), 0xAABBCCDDu);
  float f;
  std::memcpy(&f, image + 464, 4);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(i32(480), 0x808080);
  // The setting is stored as one byte, so -2 reads back as 0xFE.
  EXPECT_EQ(image[492], 0xFE);
  for (size_t o = 496; o < kCgRecordImageSize; ++o) ASSERT_EQ(image[o], 0) << o;

  int32_t w = 0, h = 0;
  EXPECT_EQ(ReadCgRecordImageSize(image, sizeof(image), &w, &h), 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // An image one byte short is refused.
  EXPECT_EQ(ReadCgRecordImageSize(image, sizeof(image) - 1, &w, &h), -1);
  // The buffer has one row more than the height, plus 4 bytes: 2560 * 481 + 4 = 1231364. A result
  // of 0 marks a refused size, such as a width of 8193 or a height of 0.
  EXPECT_EQ(CgPixelBufferSize(640, 480), size_t{640} * 4 * 481 + 4);
  EXPECT_EQ(CgPixelBufferSize(8193, 1), 0u);
  EXPECT_EQ(CgPixelBufferSize(1, 0), 0u);
}

}  // namespace
