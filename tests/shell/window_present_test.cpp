// What the main window and a sub-window show (the fake windows): the root picture 1:1 at its
// position, later changes by their update rectangle, a hidden root blacked out once, scaling into the
// screen buffer when the draw size differs,
// and the maximise cycle: draw size by the scaling mode, the picture centred with black margins, and
// the sizes restored afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "graphics/cg_record.h"
#include "graphics/compose_folder.h"
#include "graphics/cpu_present.h"
#include "graphics/dirty_areas.h"
#include "graphics/letterbox.h"
#include "graphics/pixel_kernels.h"
#include "image/cg_transform_buffer.h"
#include "image/image_pixel_buffer.h"
#include "platform/event_pump.h"
#include "platform/fake/fake_display.h"
#include "platform/fake/fake_window_host.h"
#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/present.h"
#include "script/vm/compiled_files.h"
#include "script/vm/stop_flag.h"
#include "shell/startup.h"
#include "shell/user_settings.h"
#include "shell/window_messages.h"
#include "shell/window_present.h"
#include "shell/window_records.h"
#include "shell/window_size.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

class WindowPresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeWindowHost();
    InstallFakeDisplay();
    StopFlag.store(0);
    EngineConfig.framed = 1;
    ResetUserSettings();
    ResetTestCgTree(64, 48);
    ASSERT_EQ(CreateWindowRecords(), 0);
    main_ = MainWindowRecord();
    main_->logical_size.store({64, 48});
    main_->shown = 1;
    InitWindowRecord(main_, "present");
    ASSERT_EQ(CreateGameWindow(main_, "test", main_->title), 1);
    WindowRecordTable.slot_state[0].store(1);
    HostWindowShow(0, true);
    PumpEvents();
    root_node_ = AddTestCgFolder("W0", 1, 64, 48);
    root_ = CgRecordOf(root_node_);
    main_->root_cg = root_node_;
    // A picture whose every pixel tells its place.
    FillCgPixels(root_, [](int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x) << 8 | uint32_t(y); });
    ResetDisplayGeometry();
    DisplayGeometry.desktop_width = 1920;
    DisplayGeometry.desktop_height = 1080;
    DisplayGeometry.colour_depth = DisplayGeometry.fullscreen_depth = 32;  // the fake display's modes
    DisplayGeometry.output_width = DisplayGeometry.draw_width = 64;
    DisplayGeometry.output_height = DisplayGeometry.draw_height = 48;
    AllocScreenBufferForDrawSize();
  }
  void TearDown() override {
    PresentRootsInPlace.store(0);
    ResetWindowRecords();
    ClearTestCgTree();
    std::free(ScreenBuffer.pixels);
    ScreenBuffer = {};
    LetterboxOffset.x.store(0);
    LetterboxOffset.y.store(0);
    ResetUserSettings();
    RemoveFakeDisplay();
    RemoveFakeWindowHost();
  }
  void MarkChanged() {
    root_->update = {0, 0, 63, 47};
    root_->needs_redraw = 1;
  }
  struct Shot {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    uint32_t At(int32_t x, int32_t y) const { return px[size_t(y) * w + x]; }
  };
  static Shot Snapshot(int32_t index) {
    Shot s;
    EXPECT_TRUE(PresentSnapshot(index, &s.px, &s.w, &s.h));
    return s;
  }

  // The window's client size changes without the engine hearing of it; the test tells the engine
  // itself, as the window system would in the state it stands for.
  static void ResizeQuietly(int32_t w, int32_t h) {
    SetHostEventSink(nullptr);
    HostWindowResize(0, w, h);
    PumpEvents();
    SetHostEventSink(&GameWindowEventSink);
  }

  WindowRecord* main_ = nullptr;
  ObjectTreeNode* root_node_ = nullptr;
  CgRecord* root_ = nullptr;
};

TEST_F(WindowPresentTest, NaturalSizeIsShownOneToOneAtTheRootPosition) {
  MarkChanged();
  EXPECT_EQ(PresentWindow(main_), 0);
  EXPECT_EQ(main_->drawn, 1);
  Shot s = Snapshot(0);
  ASSERT_EQ(s.w, 64);
  EXPECT_EQ(s.At(0, 0), kOpaque);
  EXPECT_EQ(s.At(63, 47), kOpaque | 63 << 8 | 47);
  // The root moved by (3, 2): the picture is drawn there.
  root_->x = 3;
  root_->y = 2;
  MarkChanged();
  PresentWindow(main_);
  s = Snapshot(0);
  EXPECT_EQ(s.At(3, 2), kOpaque);
  EXPECT_EQ(s.At(13, 12), kOpaque | 10 << 8 | 10);
}

// While the window shows the root's picture, a change is copied by its update rectangle alone; a
// moved root and a window that was blacked out in between get the whole picture again.
TEST_F(WindowPresentTest, ChangesAreCopiedByTheirUpdateRectangle) {
  MarkChanged();
  PresentWindow(main_);
  SetCgPixel(root_, 10, 10, 0xFF0000FFu);
  SetCgPixel(root_, 40, 30, 0xFF00FF00u);
  auto present_small_change = [&] {
    root_->update = {5, 5, 20, 20};
    root_->needs_redraw = 1;
    PresentWindow(main_);
    return Snapshot(0);
  };
  Shot s = present_small_change();
  EXPECT_EQ(s.At(10, 10), 0xFF0000FFu);
  EXPECT_EQ(s.At(40, 30), kOpaque | 40 << 8 | 30) << "outside the update rectangle";
  root_->x = 1;
  s = present_small_change();
  EXPECT_EQ(s.At(41, 30), 0xFF00FF00u);
  root_->visible = 0;
  PresentWindow(main_);
  EXPECT_EQ(Snapshot(0).At(41, 30), kOpaque);
  root_->visible = 1;
  SetCgPixel(root_, 50, 40, 0xFF123456u);
  s = present_small_change();
  EXPECT_EQ(s.At(41, 30), 0xFF00FF00u);
  EXPECT_EQ(s.At(51, 40), 0xFF123456u);
}

// With the roots composed on the GUI thread the window reads the root's pixels in place: a change
// repaints its update rectangle alone, and whatever ends the root's buffer (the root destroyed, a
// transform's new buffer, a resize) first leaves the window a copy of its last picture.
TEST_F(WindowPresentTest, InPlaceTheWindowReadsTheRootUntilItsBufferGoes) {
  PresentRootsInPlace.store(1);
  auto window = [] { return TheFakeWindowHost.Window(0); };
  auto spans = [](const PresentSpan& s) { return std::vector{s.x0, s.y0, s.x1, s.y1}; };
  const char* const ways[] = {"destroyed", "transformed", "resized"};
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(ways[way]);
    ObjectTreeNode* node = AddTestCgFolder(way == 0 ? "V0" : way == 1 ? "V1" : "V2", 10 + way, 64, 48);
    CgRecord* root = CgRecordOf(node);
    FillCgPixels(root, [](int32_t x, int32_t y) { return uint32_t(x) << 8 | uint32_t(y); });  // fourth byte 0
    main_->root_cg = node;
    root->update = {0, 0, 63, 47};
    root->needs_redraw = 1;
    PresentWindow(main_);
    EXPECT_EQ(window().view.pixels, reinterpret_cast<const uint32_t*>(root->pixels));
    EXPECT_EQ(spans(window().view_repaint), (std::vector{0, 0, 64, 48}));
    SetCgPixel(root, 10, 10, 0x000000FFu);
    root->update = {5, 5, 20, 20};
    root->needs_redraw = 1;
    PresentWindow(main_);
    EXPECT_EQ(spans(window().view_repaint), (std::vector{5, 5, 21, 21}));
    EXPECT_EQ(Snapshot(0).At(10, 10), 0xFF0000FFu);
    if (way == 0) {
      main_->root_cg = nullptr;
      DestroyCgNode(node);
    } else if (way == 1) {
      InstallCgTransformBuffer(node, root, NewCgTransformBuffer(64, 48), 64, 48);
    } else {
      uint8_t* moved = AllocCgPixels(root->pixels, 1024, 1024, nullptr);
      ASSERT_NE(moved, nullptr);
      std::memset(moved, 0, 1024 * 4);
      SetCgPixels(root, moved, 1024, 1024);
    }
    EXPECT_EQ(window().view.pixels, nullptr);
    const Shot s = Snapshot(0);
    EXPECT_EQ(s.At(10, 10), 0xFF0000FFu);
    EXPECT_EQ(s.At(63, 47), kOpaque | 63 << 8 | 47);
  }
}

// Two sprites far apart move over an opaque background: the window is given their old and new places,
// not the rectangle around them, whether it reads the root in place (it is told to repaint those) or
// is handed copies (a root pixel changed between them without being marked is not copied).
TEST_F(WindowPresentTest, ChangedPlacesFarApartArePresentedAlone) {
  constexpr uint32_t kSprite = 0xFFC0B0A0u, kBetween = 0xFF123456u;
  // The plain kernels, chosen here so that composition does not detect the processor; the tests
  // after this one expect no set.
  const PixelKernelTable kernels = PixelKernels;
  const uint8_t kernel_level = KernelSetLevel;
  InstallPixelKernels(1);
  for (uint8_t in_place : {1, 0}) {
    SCOPED_TRACE(int{in_place});
    PresentRootsInPlace.store(in_place);
    ObjectTreeNode* node = AddTestCgFolder(in_place ? "P1" : "P0", 20 + in_place, 64, 48);
    CgRecord* root = CgRecordOf(node);
    main_->root_cg = node;
    const std::string at = in_place ? "P1/" : "P0/";
    AddTestCg((at + "bg").c_str(), 1, 64, 48, kOpaque | 0x202020u);
    ObjectTreeNode* a = AddTestCg((at + "a").c_str(), 2, 4, 4, kSprite);
    ObjectTreeNode* b = AddTestCg((at + "b").c_str(), 3, 4, 4, kSprite);
    CgRecordOf(b)->x = 58;
    root->dirty = {0, 0, 63, 47};
    root->has_dirty_rect = root->whole_area_dirty = root->needs_redraw = 1;
    ASSERT_EQ(ComposeCgFolder(node, 0), 0);
    PresentWindow(main_);
    ResetCgDirtyTree(CgTreeRoot.first_child);
    const size_t repaints_before = TheFakeWindowHost.Window(0).view_repaints.size();
    SetCgPixel(root, 30, 1, kBetween);
    for (ObjectTreeNode* s : {a, b}) {
      PropagateCgDirtyRect(s);
      CgRecordOf(s)->y = 40;
      PropagateCgDirtyRect(s);
    }
    ASSERT_EQ(ComposeCgFolder(node, 0), 0);
    PresentWindow(main_);
    const Shot s = Snapshot(0);
    EXPECT_EQ(s.At(1, 41), kSprite);
    EXPECT_EQ(s.At(60, 41), kSprite);
    EXPECT_EQ(s.At(1, 1), kOpaque | 0x202020u);
    if (in_place) {
      // The window reads the root live, so what matters is what it was told to repaint.
      const std::vector<PresentSpan> all = TheFakeWindowHost.Window(0).view_repaints;
      std::vector<std::vector<int32_t>> repaints;
      for (size_t i = repaints_before; i < all.size(); ++i)
        repaints.push_back({all[i].x0, all[i].y0, all[i].x1, all[i].y1});
      EXPECT_EQ(repaints,
                (std::vector<std::vector<int32_t>>{{0, 0, 4, 4}, {58, 0, 62, 4}, {0, 40, 4, 44}, {58, 40, 62, 44}}));
    } else {
      EXPECT_EQ(s.At(30, 1), kOpaque | 0x202020u) << "copied though it lies between the changed places";
    }
    ForgetShownPicture(0);
  }
  PixelKernels = kernels;
  KernelSetLevel = kernel_level;
}

// In place, a root whose window shows its last picture is shown as it is composed: the window repaints
// the changed places at once and each finished band of rows is sent on (here into the fake's record of
// sent rows), so presenting afterwards adds nothing. Otherwise the root is composed and presented as
// before: when an earlier change still waits to be shown, when the window is hidden, when the roots are
// not shown in place, when the window does not show the root's last picture, and when the update
// rectangle changed again after the composition.
TEST_F(WindowPresentTest, InPlaceAChangeIsShownAsItIsComposed) {
  constexpr uint32_t kSprite = 0xFFC0B0A0u, kBg = kOpaque | 0x202020u, kUnsent = 0x5A5A5A5Au;
  const PixelKernelTable kernels = PixelKernels;
  const uint8_t kernel_level = KernelSetLevel;
  InstallPixelKernels(1);
  enum Way { kAtOnce, kEarlierChangeWaits, kHidden, kCopies, kNotShownBefore, kUpdatedAfter };
  const char* const names[] = {"at once", "earlier change waits", "hidden",
                               "copies",  "not shown before",     "updated after"};
  for (int way = kAtOnce; way <= kUpdatedAfter; ++way) {
    SCOPED_TRACE(names[way]);
    PresentRootsInPlace.store(1);
    HostWindowShow(0, true);
    const std::string at = "Q" + std::to_string(way);
    ObjectTreeNode* node = AddTestCgFolder(at.c_str(), 30 + way, 64, 48);
    CgRecord* root = CgRecordOf(node);
    main_->root_cg = node;
    AddTestCg((at + "/bg").c_str(), 1, 64, 48, kBg);
    ObjectTreeNode* a = AddTestCg((at + "/a").c_str(), 2, 4, 4, kSprite);
    ObjectTreeNode* b = AddTestCg((at + "/b").c_str(), 3, 4, 4, kSprite);
    CgRecordOf(b)->x = 58;
    root->dirty = {0, 0, 63, 47};
    root->has_dirty_rect = root->whole_area_dirty = root->needs_redraw = 1;
    ASSERT_EQ(ComposeWindowRoot(main_), 0);
    PresentWindow(main_);
    ResetCgDirtyTree(CgTreeRoot.first_child);

    {
      std::lock_guard<std::mutex> g(TheFakeWindowHost.lock);
      TheFakeWindowHost.windows[0].sent_rows.assign(64 * 48, kUnsent);
    }
    const int32_t composed_before = TheFakeWindowHost.Window(0).composed_repaints;
    const size_t repaints_before = TheFakeWindowHost.Window(0).view_repaints.size();
    if (way == kEarlierChangeWaits) root->update = {30, 30, 31, 31};
    if (way == kHidden) HostWindowShow(0, false);
    if (way == kCopies) PresentRootsInPlace.store(0);
    if (way == kNotShownBefore) ForgetShownPicture(0);
    for (ObjectTreeNode* s : {a, b}) {
      PropagateCgDirtyRect(s);
      CgRecordOf(s)->y = 40;
      PropagateCgDirtyRect(s);
    }
    root->needs_redraw = 1;
    ASSERT_EQ(ComposeWindowRoot(main_), 0);
    const bool at_once = way == kAtOnce || way == kUpdatedAfter;
    const FakeWindow w = TheFakeWindowHost.Window(0);
    EXPECT_EQ(w.composed_repaints, composed_before + (at_once ? 1 : 0));
    if (at_once) {
      std::vector<std::vector<int32_t>> repaints;
      for (size_t i = repaints_before; i < w.view_repaints.size(); ++i) {
        const PresentSpan& r = w.view_repaints[i];
        repaints.push_back({r.x0, r.y0, r.x1, r.y1});
      }
      EXPECT_EQ(repaints,
                (std::vector<std::vector<int32_t>>{{0, 0, 4, 4}, {58, 0, 62, 4}, {0, 40, 4, 44}, {58, 40, 62, 44}}));
      // Sent once composed: the sprites' new places and the background where they were.
      for (const auto& [x, y, want] : std::vector<std::tuple<int32_t, int32_t, uint32_t>>{
               {1, 41, kSprite}, {60, 43, kSprite}, {1, 1, kBg}, {61, 3, kBg}, {30, 1, kUnsent}, {30, 41, kUnsent}}) {
        EXPECT_EQ(w.sent_rows[size_t(y) * 64 + x], want) << x << "," << y;
      }
    }
    if (way == kUpdatedAfter) root->update = {0, 0, 63, 47};
    const size_t repaints_composed = w.view_repaints.size();
    PresentWindow(main_);
    const FakeWindow presented = TheFakeWindowHost.Window(0);
    // Views repaint by what they are told; copies show in the snapshot below.
    if (way != kCopies) { EXPECT_EQ(presented.view_repaints.size() > repaints_composed, way != kAtOnce); }
    if (way == kUpdatedAfter) { EXPECT_EQ(presented.view_repaint.x1 - presented.view_repaint.x0, 64); }
    if (way != kHidden) {
      const Shot s = Snapshot(0);
      EXPECT_EQ(s.At(1, 41), kSprite);
      EXPECT_EQ(s.At(1, 1), kBg);
    }
    ResetCgDirtyTree(CgTreeRoot.first_child);
    ForgetShownPicture(0);
  }
  PixelKernels = kernels;
  KernelSetLevel = kernel_level;
}

TEST_F(WindowPresentTest, HiddenRootIsBlackedOutOnce) {
  MarkChanged();
  PresentWindow(main_);
  root_->visible = 0;
  PresentWindow(main_);
  EXPECT_EQ(main_->drawn, 0);
  Shot s = Snapshot(0);
  EXPECT_EQ(s.At(63, 47), kOpaque);
  // Nothing more happens while it stays hidden: what another path drew stays.
  PresentFill(0, 0, 0, 1, 1, 0x123456);
  PresentWindow(main_);
  EXPECT_EQ(Snapshot(0).At(0, 0), kOpaque | 0x123456);
  // Shown again, it is drawn again.
  root_->visible = 1;
  MarkChanged();
  PresentWindow(main_);
  EXPECT_EQ(Snapshot(0).At(63, 47), kOpaque | 63 << 8 | 47);
  // An empty update rectangle or a raised stop flag shows nothing.
  PresentFill(0, 0, 0, 64, 48, 0);
  root_->update = {kCgEmptyEdge, kCgEmptyEdge, -kCgEmptyEdge, -kCgEmptyEdge};
  PresentWindow(main_);
  EXPECT_EQ(Snapshot(0).At(63, 47), kOpaque);
  MarkChanged();
  StopFlag.store(1);
  EXPECT_EQ(PresentWindow(main_), 1);
  EXPECT_EQ(Snapshot(0).At(63, 47), kOpaque);
}

TEST_F(WindowPresentTest, SubWindowShowsItsRootOneToOne) {
  WindowRecord* sub = WindowRecordTable.records[1];
  sub->logical_size.store({16, 8});
  InitWindowRecord(sub, "sub");
  ASSERT_EQ(CreateGameWindow(sub, "test", sub->title), 1);
  ObjectTreeNode* node = AddTestCgFolder("W1", 2, 16, 8);
  FillCgPixels(CgRecordOf(node), [](int32_t x, int32_t y) { return 0xFF00AA00u | uint32_t(x); });
  sub->root_cg = node;
  CgRecordOf(node)->update = {0, 0, 15, 7};
  CgRecordOf(node)->needs_redraw = 1;
  PresentWindow(sub);
  Shot s = Snapshot(1);
  EXPECT_EQ(s.At(15, 7), 0xFF00AA0Fu);
  // Presenting a sub-window leaves the letterbox offset alone.
  LetterboxOffset.x.store(9);
  PresentWindow(sub);
  EXPECT_EQ(LetterboxOffset.x.load(), 9);
}

// Half the size: nearest and bilinear both take every second pixel here. The scaled picture is copied,
// or read in place from the screen buffer until that buffer is made anew.
TEST_F(WindowPresentTest, OtherDrawSizesAreScaled) {
  for (uint8_t in_place : {0, 1}) {
    PresentRootsInPlace.store(in_place);
    for (uint8_t bilinear : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "in place " << int(in_place) << ", bilinear " << int(bilinear));
      CpuBilinear = bilinear;
      DisplayGeometry.draw_width = 32;
      DisplayGeometry.draw_height = 24;
      AllocScreenBufferForDrawSize();
      PresentFill(0, 0, 0, 64, 48, 0);
      MarkChanged();
      PresentWindow(main_);
      Shot s = Snapshot(0);
      EXPECT_EQ(s.At(10, 5) & 0xFFFFFF, uint32_t(20 << 8 | 10));
      EXPECT_EQ(s.At(40, 30), kOpaque);  // outside the draw size
      EXPECT_EQ(TheFakeWindowHost.Window(0).view.pixels == reinterpret_cast<uint32_t*>(ScreenBuffer.pixels),
                in_place == 1);
    }
    DisplayGeometry.draw_width = 16;
    DisplayGeometry.draw_height = 12;
    AllocScreenBufferForDrawSize();
    EXPECT_EQ(TheFakeWindowHost.Window(0).view.pixels, nullptr);
    EXPECT_EQ(Snapshot(0).At(10, 5) & 0xFFFFFF, uint32_t(20 << 8 | 10));
  }
}

TEST_F(WindowPresentTest, MaximiseCycleScalesAndCentres) {
  struct Case {
    uint8_t scaling_mode;
    int32_t client_w, client_h;
    int32_t draw_w, draw_h, offset_x, offset_y;
  };
  // A maximised window always fits the picture, whatever the scaling mode.
  const Case cases[] = {
      {1, 256, 120, 160, 120, 48, 0},
      {0, 256, 120, 160, 120, 48, 0},
      {3, 128, 200, 128, 96, 0, 52},
      {2, 128, 96, 128, 96, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.scaling_mode));
    ScalingMode = c.scaling_mode;
    EXPECT_EQ(HandleSystemMenuCommand(main_, kSysCommandMaximize), 1);
    EXPECT_EQ(WindowEventFlags.maximise_request.load(), 1);
    ResizeQuietly(c.client_w, c.client_h);
    OnSize(main_, c.client_w, c.client_h, HostWindowState::kMaximized);
    EXPECT_EQ(DisplayGeometry.output_width, c.client_w);
    EXPECT_EQ(DisplayGeometry.draw_width, c.draw_w);
    EXPECT_EQ(DisplayGeometry.draw_height, c.draw_h);
    // The repaint of the resize has already shown the picture, centred.
    EXPECT_EQ(LetterboxOffset.x.load(), c.offset_x);
    EXPECT_EQ(LetterboxOffset.y.load(), c.offset_y);
    MarkChanged();
    PresentWindow(main_);
    Shot s = Snapshot(0);
    ASSERT_EQ(s.w, c.client_w);
    ASSERT_EQ(s.h, c.client_h);
    // The last source pixel lands in the last drawn pixel; the margins are black.
    EXPECT_EQ(s.At(c.offset_x + c.draw_w - 1, c.offset_y + c.draw_h - 1) & 0xFFFF, uint32_t(63 << 8 | 47));
    EXPECT_EQ(s.At(c.offset_x, c.offset_y) & 0xFFFF, 0u);
    if (c.offset_x > 0) { EXPECT_EQ(s.At(c.offset_x - 1, 10), kOpaque); }
    if (c.offset_y > 0) { EXPECT_EQ(s.At(10, c.offset_y - 1), kOpaque); }
    // Restored: the sizes from before come back and the picture sits at the origin again.
    EXPECT_EQ(HandleSystemMenuCommand(main_, kSysCommandRestore), 1);
    ResizeQuietly(64, 48);
    OnSize(main_, 64, 48, HostWindowState::kNormal);
    EXPECT_EQ(WindowSizeState.maximised.load(), 0);
    EXPECT_EQ(DisplayGeometry.draw_width, 64);
    EXPECT_EQ(DisplayGeometry.output_height, 48);
    MarkChanged();
    PresentWindow(main_);
    EXPECT_EQ(LetterboxOffset.x.load(), 0);
    EXPECT_EQ(LetterboxOffset.y.load(), 0);
  }
}

TEST_F(WindowPresentTest, FullScreenSwitchesOnceAndCentresThePicture) {
  EXPECT_EQ(SetFullScreen(true), 1);
  EXPECT_EQ(SetFullScreen(true), 0);
  PumpEvents();
  EXPECT_EQ(WindowSizeState.fullscreen.load(), 1);
  // The output is the screen; the picture keeps its aspect ratio inside it, centred.
  const int32_t ow = DisplayGeometry.output_width, oh = DisplayGeometry.output_height;
  EXPECT_EQ(ow, 1920);
  EXPECT_EQ(oh, 1080);
  EXPECT_EQ(DisplayGeometry.draw_width * 48, DisplayGeometry.draw_height * 64);
  MarkChanged();
  PresentWindow(main_);
  EXPECT_EQ(LetterboxOffset.x.load(), (ow - DisplayGeometry.draw_width) / 2);
  EXPECT_EQ(LetterboxOffset.y.load(), (oh - DisplayGeometry.draw_height) / 2);
  EXPECT_EQ(SetFullScreen(false), 1);
  EXPECT_EQ(SetFullScreen(false), 0);
  EXPECT_EQ(DisplayGeometry.draw_width, 64);
  EXPECT_EQ(DisplayGeometry.output_height, 48);
}

// The frame thread switching full screen waits for the GUI thread without holding the presentation
// lock, which the GUI thread takes for a resize meanwhile.
TEST_F(WindowPresentTest, FullScreenFromTheFrameThreadLeavesThePresentationLockFreeWhileItWaits) {
  static std::atomic<int> queued{0};
  SetGuiCallWaker([](void*) { queued.fetch_add(1); }, nullptr);
  std::atomic<bool> done{false};
  std::thread frame([&] {
    SetFullScreen(true);
    SetFullScreen(false);
    done.store(true);
  });
  bool lock_free = true;
  while (!done.load() && lock_free) {
    if (queued.exchange(0) != 0) {
      // A call waits for this thread: the lock must come free without serving it (a resize would
      // wait for it here).
      lock_free = false;
      for (int i = 0; i < 5000 && !lock_free; ++i) {
        lock_free = PresentationLock.try_lock();
        if (!lock_free) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (lock_free) PresentationLock.unlock();
    }
    ServeGuiCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (!done.load()) {
    ServeGuiCalls();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  frame.join();
  SetGuiCallWaker(nullptr, nullptr);
  EXPECT_TRUE(lock_free);
  EXPECT_EQ(WindowSizeState.fullscreen.load(), 0);
}

}  // namespace
