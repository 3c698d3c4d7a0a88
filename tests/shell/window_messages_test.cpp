// The window messages as the scripts see them: the last key (system keys left out), the mouse button,
// the wheel and movement for the input update, dropped files (kept whole, replaced by the next drop),
// activity, and the picture drag on a non-black pixel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "script/commands/system_vars_sources.h"
#include "shell/input_capture.h"
#include "shell/input_state.h"
#include "shell/window_messages.h"
#include "shell/window_records.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

class WindowMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSystemVarSources();
    ResetInputState();
    ASSERT_EQ(CreateWindowRecords(), 0);
    for (int i = 0; i < 2; ++i) {
      WindowRecord* r = WindowRecordTable.records[i];
      r->logical_size.store({40, 30});
      InitWindowRecord(r, "m");
    }
  }
  void TearDown() override {
    ResetWindowRecords();
    ResetSystemVarSources();
    ResetInputState();
    ClearTestCgTree();
  }
  static int Send(HostEventKind kind, int32_t window, uint32_t code = 0, uint8_t sys = 0) {
    HostEvent ev = {};
    ev.kind = kind;
    ev.window = window;
    ev.code = code;
    ev.sys = sys;
    return GameWindowMessage(&ev);
  }
};

TEST_F(WindowMessagesTest, KeysButtonsWheelAndMovement) {
  Send(HostEventKind::kKeyDown, 0, 'K');
  EXPECT_EQ(SystemVarSources.last_key(), uint32_t('K'));
  // Alt+key and F10 are system keys: the scripts do not see them as key presses.
  Send(HostEventKind::kKeyDown, 1, 121, 1);
  EXPECT_EQ(SystemVarSources.last_key(), uint32_t('K'));
  for (uint32_t button : {2u, 4u, 1u}) {
    Send(HostEventKind::kMouseDown, 1, button);
    EXPECT_EQ(SystemVarSources.mouse_button(), button);
  }
  SystemVarSources.set_mouse_button(0);
  EXPECT_EQ(WindowEventFlags.mouse_button.load(), 0u);
  HostEvent wheel = {};
  wheel.kind = HostEventKind::kWheel;
  wheel.delta = -120;
  GameWindowMessage(&wheel);
  Send(HostEventKind::kMouseMove, 0);
  EXPECT_EQ(WheelDelta.load(), -120);
  EXPECT_EQ(MouseMovedByte.load(), 0x80);
  // Events of a window number out of range are dropped.
  Send(HostEventKind::kKeyDown, 7, 'Z');
  EXPECT_EQ(SystemVarSources.last_key(), uint32_t('K'));
}

TEST_F(WindowMessagesTest, DroppedFilesAreKeptWholeAndReplaced) {
  const std::string long_path = "/tmp/" + std::string(400, 'x') + "/file.png";
  const char* first[] = {"/a/one.png", long_path.c_str(), "/a/three"};
  HostEvent ev = {};
  ev.kind = HostEventKind::kDropFiles;
  ev.files = first;
  ev.file_count = 3;
  GameWindowMessage(&ev);
  EXPECT_EQ(SystemVarSources.dropped_file_count(), 3u);
  EXPECT_EQ(std::string(SystemVarSources.dropped_file_name(1)), long_path);
  EXPECT_EQ(SystemVarSources.dropped_file_name(3), nullptr);
  const char* second[] = {"/b/only"};
  ev.files = second;
  ev.file_count = 1;
  GameWindowMessage(&ev);
  EXPECT_EQ(SystemVarSources.dropped_file_count(), 1u);
  EXPECT_EQ(std::string(SystemVarSources.dropped_file_name(0)), "/b/only");
  EXPECT_EQ(SystemVarSources.dropped_file_name(1), nullptr);
  // A script that clears the count hides the names.
  SystemVarSources.set_dropped_file_count(0);
  EXPECT_EQ(SystemVarSources.dropped_file_name(0), nullptr);
}

TEST_F(WindowMessagesTest, ActivationAndEventBytes) {
  HostEvent ev = {};
  ev.kind = HostEventKind::kActivate;
  ev.window = 1;
  ev.active = 1;
  WindowRecordTable.records[1]->minimised.store(1);
  GameWindowMessage(&ev);
  EXPECT_EQ(WindowRecordTable.records[1]->active.load(), 1);
  EXPECT_EQ(WindowRecordTable.records[1]->minimised.load(), 0);
  ev.active = 0;
  GameWindowMessage(&ev);
  EXPECT_EQ(WindowRecordTable.records[1]->active.load(), 0);
  WindowRecordTable.records[0]->close_mode.store(kCloseReport);
  EXPECT_EQ(Send(HostEventKind::kSystemCommand, 0, kSysCommandClose), 1);
  EXPECT_EQ(SystemVarSources.event_byte(kEventClose), 1);
  SystemVarSources.set_event_byte(kEventClose, 0);
  EXPECT_EQ(WindowEventFlags.close_request.load(), 0);
}

TEST_F(WindowMessagesTest, PictureDragStartsOnANonBlackPixel) {
  ResetTestCgTree(40, 30);
  AddTestCgFolder("W0", 1, 40, 30);
  ObjectTreeNode* area = AddTestCg("W0/drag", 1, 10, 10, 0xFF000000);
  CgRecordOf(area)->x = 5;
  CgRecordOf(area)->y = 5;
  SetCgPixel(CgRecordOf(area), 2, 3, 0xFF000001);
  PictureDragState.enabled = 1;
  PictureDragState.node = area;
  WindowRecord* r = WindowRecordTable.records[1];
  struct Case {
    int32_t x, y;
    int32_t drag;  // the window to move, -1 none
  };
  // (7, 8) is the blue pixel; black pixels and points outside the CG start nothing.
  const Case cases[] = {{7, 8, 1}, {6, 8, -1}, {2, 2, -1}, {-1, 8, -1}, {7, -1, -1}};
  for (const Case& c : cases) {
    StoreWindowCursor(r, c.x, c.y);
    Send(HostEventKind::kMouseDown, 1, 1);
    // The click is tested where the CGs live, on the next input update; the cursor moving on in
    // between changes nothing.
    StoreWindowCursor(r, 0, 0);
    EXPECT_EQ(TakePictureDrag(), c.drag) << c.x << "," << c.y;
    EXPECT_EQ(TakePictureDrag(), -1);
  }
  // Other buttons do not drag.
  StoreWindowCursor(r, 7, 8);
  Send(HostEventKind::kMouseDown, 1, 2);
  EXPECT_EQ(TakePictureDrag(), -1);
  PictureDragState.enabled = 0;
  Send(HostEventKind::kMouseDown, 1, 1);
  EXPECT_EQ(TakePictureDrag(), -1);

  // A drag CG that a script deletes is forgotten, never read again.
  PictureDragState.enabled = 1;
  ASSERT_EQ(AddCgNodeDestroyHook(ForgetPictureDragCg), 0);
  Send(HostEventKind::kMouseDown, 1, 1);
  DestroyCgNode(area);
  EXPECT_EQ(PictureDragState.node, nullptr);
  EXPECT_EQ(TakePictureDrag(), -1);
  PictureDragState.enabled = 0;
}

}  // namespace
