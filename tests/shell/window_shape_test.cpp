// Shaping the main window after a picture (the fake windows): a picture with a black first row is
// accepted, one that needs 2000 runs or more is refused, and there is nothing to shape without a
// window or a picture.
#include <gtest/gtest.h>

#include "graphics/cg_record.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_window_host.h"
#include "platform/window_host.h"
#include "script/vm/compiled_files.h"
#include "shell/window_records.h"
#include "shell/window_shape.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

class WindowShapeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeWindowHost();
    InstallFakeDisplay();
    EngineConfig.framed = 0;
    ResetTestCgTree(64, 48);
    AddTestCgFolder("W0", 1, 64, 48);
    ASSERT_EQ(CreateWindowRecords(), 0);
    WindowRecord* main = MainWindowRecord();
    main->logical_size.store({64, 48});
    InitWindowRecord(main, "shape");
    ASSERT_EQ(CreateGameWindow(main, "test", main->title), 1);
  }
  void TearDown() override {
    ResetWindowRecords();
    ClearTestCgTree();
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
  }
};

TEST_F(WindowShapeTest, PicturesWithinTheRunLimitShapeTheWindow) {
  // Opaque white under one opaque black row: one run per row but the first.
  ObjectTreeNode* node = AddTestCg("W0/shape", 1, 64, 48, 0xFFFFFFFF);
  CgRecord* picture = CgRecordOf(node);
  for (int32_t x = 0; x < 64; ++x) SetCgPixel(picture, x, 0, 0xFF000000);
  EXPECT_EQ(SetWindowRegionFromPicture(picture), 0);
  FakeWindow w = TheFakeWindowHost.Window(0);
  EXPECT_TRUE(w.shaped);
  ASSERT_EQ(w.shape.size(), 47u);
  EXPECT_EQ(w.shape[0].y, 1);
  EXPECT_EQ(w.shape[0].left, 0);
  EXPECT_EQ(w.shape[0].right, 64);
  // The alpha byte plays no part: transparent black is cut away as well.
  for (int32_t x = 0; x < 64; ++x) SetCgPixel(picture, x, 0, 0x00000000);
  EXPECT_EQ(SetWindowRegionFromPicture(picture), 0);
  EXPECT_EQ(TheFakeWindowHost.Window(0).shape.size(), 47u);
}

TEST_F(WindowShapeTest, TooManyRunsAreRefused) {
  // A lit pixel in every fourth column: 32 runs in each of 63 rows reach 2016 runs.
  ObjectTreeNode* node = AddTestCg("W0/dots", 1, 128, 63, 0xFF000000);
  CgRecord* picture = CgRecordOf(node);
  for (int32_t y = 0; y < 63; ++y) {
    for (int32_t x = 0; x < 128; x += 4) SetCgPixel(picture, x, y, 0xFF102030);
  }
  EXPECT_EQ(SetWindowRegionFromPicture(picture), -1);
  // One row fewer gives 1984 runs, within the limit.
  picture->height = 62;
  EXPECT_EQ(SetWindowRegionFromPicture(picture), 0);
  EXPECT_EQ(TheFakeWindowHost.Window(0).shape.size(), 1984u);
  EXPECT_EQ(SetWindowRegionFromPicture(nullptr), -1);
  HostWindowDestroy(0);
  EXPECT_EQ(SetWindowRegionFromPicture(picture), -1);
  EXPECT_EQ(FlashGameWindow(0, 0, 3), -1);
}

}  // namespace
