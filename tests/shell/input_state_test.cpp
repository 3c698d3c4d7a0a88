// The key table over frames: counters, press counts and the any-key, the mouse keys inside and
// outside the window, the wheel and mouse movement, switched-off input, joysticks through the fake
// joysticks, the cursor auto-hide (on the fake windows) and minimised windows.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fake/fake_joystick.h"
#include "platform/fake/fake_window_host.h"
#include "platform/joystick.h"
#include "platform/window_host.h"
#include "shell/frame_pacing.h"
#include "shell/frame_step.h"
#include "shell/input_capture.h"
#include "shell/input_cursor.h"
#include "shell/input_state.h"
#include "shell/startup.h"
#include "shell/window_records.h"

namespace {

class InputStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeWindowHost();
    ResetInputState();
    ResetWindowRecords();
    ResetFrameStep();
    ResetFrameClock();
    InstallKeyEdgeHandlers();
    ASSERT_EQ(CreateWindowRecords(), 0);
    main_ = MainWindowRecord();
    main_->logical_size.store({64, 48});
    InitWindowRecord(main_, "t");
    main_->active.store(1);
    // Cursor inside the picture.
    StoreWindowCursor(main_, 10, 10);
  }
  void TearDown() override {
    ResetInputState();
    ResetWindowRecords();
    ResetFrameStep();
    RemoveFakeWindowHost();
  }
  // One frame: the capture's active window, then the update. `down` keys read down this frame.
  void Frame(std::vector<int32_t> down = {}) {
    for (int k = 0; k < 256; ++k) KeyStateTable.down[k].store(0);
    for (int32_t k : down) KeyStateTable.down[k].store(0x80);
    ActiveWindowIndex.store(main_->active.load() ? 0 : -1);
    UpdateInputState();
  }
  static int64_t Counter(int32_t k) { return KeyStateTable.counter[k]; }
  static uint64_t Presses(int32_t k) { return KeyStateTable.presses[k]; }

  WindowRecord* main_ = nullptr;
};

TEST_F(InputStateTest, CountersAndPressesFollowTheFrames) {
  const int32_t a = 'A';
  Frame();
  EXPECT_EQ(Counter(a), -1);  // the first update turns an unpressed key to -1
  const std::vector<std::pair<bool, int64_t>> steps = {{true, 1},   {true, 2}, {true, 3},  {false, -1},
                                                       {false, -2}, {true, 1}, {false, -1}};
  for (const auto& [held, counter] : steps) {
    Frame(held ? std::vector<int32_t>{a} : std::vector<int32_t>{});
    EXPECT_EQ(Counter(a), counter);
    EXPECT_EQ(KeyStateTable.state[a], held ? 2 : 0);
  }
  EXPECT_EQ(Presses(a), 2u);
  // A key outside the list is never updated.
  KeyStateTable.down[0x07].store(0x80);
  KeyStateTable.down[0xE7].store(0x80);
  UpdateInputState();
  EXPECT_EQ(Counter(0xE7), 0);
}

TEST_F(InputStateTest, AnyKeyGoesDownWithTheFirstAndUpWithTheLast) {
  Frame({'X'});
  EXPECT_EQ(Counter(kKeyAny), 1);
  Frame({'X', 13});
  EXPECT_EQ(Counter(kKeyAny), 2);
  Frame({13});
  EXPECT_EQ(Counter(kKeyAny), 3);
  Frame();
  EXPECT_EQ(Counter(kKeyAny), -1);
  EXPECT_EQ(Presses(kKeyAny), 1u);
}

TEST_F(InputStateTest, MouseButtonsInsideAndOutsideTheWindow) {
  Frame({kKeyMouseLeft});
  EXPECT_EQ(Counter(kKeyMouseLeft), 1);
  // Held while the cursor leaves: it stays down. Pressed out there: it does not go down.
  StoreWindowCursor(main_, -500, -500);
  ASSERT_EQ(main_->outside_window.load(), 1);
  Frame({kKeyMouseLeft, kKeyMouseRight});
  EXPECT_EQ(Counter(kKeyMouseLeft), 2);
  EXPECT_EQ(Counter(kKeyMouseRight), -2);
  // Back inside, the right button goes down.
  StoreWindowCursor(main_, 5, 5);
  Frame({kKeyMouseLeft, kKeyMouseRight});
  EXPECT_EQ(Counter(kKeyMouseRight), 1);
}

TEST_F(InputStateTest, WheelAndMovementLastOneFrame) {
  WheelDelta.store(120);
  MouseMovedByte.store(0x80);
  Frame();
  EXPECT_EQ(Counter(kKeyWheelAway), 1);
  EXPECT_EQ(Counter(kKeyWheelToward), -1);
  EXPECT_EQ(Counter(kKeyMouseMoved), 1);
  EXPECT_EQ(WheelDelta.load(), 0);
  EXPECT_EQ(MouseMovedByte.load(), 0);
  WheelDelta.store(-240);
  Frame();
  EXPECT_EQ(Counter(kKeyWheelAway), -1);
  EXPECT_EQ(Counter(kKeyWheelToward), 1);
  EXPECT_EQ(Counter(kKeyMouseMoved), -1);
  // Outside the window neither reaches the table.
  StoreWindowCursor(main_, 1000, 1000);
  WheelDelta.store(120);
  MouseMovedByte.store(0x80);
  Frame();
  EXPECT_EQ(Counter(kKeyWheelAway), -2);
  EXPECT_EQ(Counter(kKeyMouseMoved), -2);
}

TEST_F(InputStateTest, SwitchedOffInputFreezesItsKeys) {
  Frame({'Q', kKeyMouseLeft});
  KeyboardInputOn = 0;
  MouseInputOn = 0;
  WheelDelta.store(120);
  Frame();
  Frame();
  EXPECT_EQ(Counter('Q'), 1);
  EXPECT_EQ(Counter(kKeyMouseLeft), 1);
  // The wheel turn is dropped even while the mouse is off.
  EXPECT_EQ(WheelDelta.load(), 0);
  KeyboardInputOn = 1;
  Frame();
  EXPECT_EQ(Counter('Q'), -1);
}

TEST_F(InputStateTest, NoActiveWindowReleasesEveryKey) {
  for (auto& d : KeyStateTable.down) d.store(0x80);
  main_->active.store(0);
  CaptureOsInput();
  EXPECT_EQ(ActiveWindowIndex.load(), -1);
  for (int k = 0; k < kKeyCount; ++k) ASSERT_EQ(KeyStateTable.down[k].load(), 0) << k;
}

TEST_F(InputStateTest, MinimisedWindowLosesItsActiveFlag) {
  int handle = 0;
  main_->window_handle.store(&handle);
  main_->minimised.store(1);
  Frame();
  EXPECT_EQ(main_->active.load(), 0);
  main_->window_handle.store(nullptr);
}

TEST_F(InputStateTest, CursorHidesAfterKeyboardPlayAndMouseMovementShowsIt) {
  MenuBarShown = 0;
  uint32_t now = 1000;
  auto frame_at = [&](uint32_t t, std::vector<int32_t> keys) {
    FrameClock.frame_time.store(t);
    Frame(std::move(keys));
  };
  frame_at(now, {'W'});
  EXPECT_EQ(main_->autohide_armed.load(), 1);
  frame_at(now + 2500, {'W'});
  EXPECT_EQ(CursorShown.load(), 1);
  frame_at(now + 2501, {'W'});
  EXPECT_EQ(CursorShown.load(), 0);
  EXPECT_FALSE(HostCursorVisible());
  // Still hidden while only the keyboard plays.
  frame_at(now + 4000, {'W'});
  EXPECT_EQ(CursorShown.load(), 0);
  MouseMovedByte.store(0x80);
  frame_at(now + 4016, {});
  EXPECT_EQ(CursorShown.load(), 1);
  EXPECT_EQ(main_->autohide_armed.load(), 0);
  EXPECT_TRUE(HostCursorVisible());
  // With movement not allowed to show it, a move leaves it hidden.
  main_->show_on_move = 0;
  frame_at(now + 5000, {'W'});
  frame_at(now + 7600, {'W'});
  ASSERT_EQ(CursorShown.load(), 0);
  MouseMovedByte.store(0x80);
  frame_at(now + 7616, {});
  EXPECT_EQ(CursorShown.load(), 0);
}

// A joystick in slot 0, read at each frame.
class JoystickInputTest : public InputStateTest {
 protected:
  void SetUp() override {
    InputStateTest::SetUp();
    InstallFakeJoysticks();
    ASSERT_EQ(InitJoysticks(), 1);
    JoystickAvailable = 1;
    JoystickInputOn = 1;
  }
  void TearDown() override {
    JoystickStop();
    RemoveFakeJoysticks();
    JoystickAvailable = 0;
    InputStateTest::TearDown();
  }
  // Positions as Windows reports them (resting at 32767); `button` held (-1: none).
  static void Set(uint32_t x, uint32_t y, int button) { TheFakeJoysticks.Set(0, x, y, button < 0 ? 0u : 1u << button); }
};

TEST_F(JoystickInputTest, StickDirectionsButtonsAndRemoval) {
  struct Case {
    uint32_t x, y;
    int button;
    bool up, down, left, right, button2;
  };
  // A resting stick reads 32767: no direction. One step off the centre is a direction (no dead zone).
  const Case cases[] = {
      {32767, 32767, -1, false, false, false, false, false},
      {32768, 32767, -1, false, false, false, true, false},
      {32767, 32766, 1, true, false, false, false, true},
      {0, 65534, -1, false, true, true, false, false},
  };
  for (const Case& c : cases) {
    Set(c.x, c.y, c.button);
    Frame();
    EXPECT_EQ(JoystickConnected[0], 1);
    EXPECT_EQ(KeyStateTable.state[JoystickKey(0, 0)] == 2, c.up) << c.x << "," << c.y;
    EXPECT_EQ(KeyStateTable.state[JoystickKey(0, 1)] == 2, c.down) << c.x << "," << c.y;
    EXPECT_EQ(KeyStateTable.state[JoystickKey(0, 2)] == 2, c.left) << c.x << "," << c.y;
    EXPECT_EQ(KeyStateTable.state[JoystickKey(0, 3)] == 2, c.right) << c.x << "," << c.y;
    EXPECT_EQ(KeyStateTable.state[JoystickKey(0, 5)] == 2, c.button2);
  }
  // Held frames count on; the slot after it stays untouched.
  Set(65534, 32767, 0);
  Frame();
  Frame();
  EXPECT_EQ(Counter(JoystickKey(0, 3)), 2);
  EXPECT_EQ(Counter(JoystickKey(0, 4)), 2);
  EXPECT_EQ(Presses(JoystickKey(0, 4)), 1u);
  EXPECT_EQ(Counter(JoystickKey(1, 3)), -6);
  // Pulled out while held: every key of the slot lets go.
  TheFakeJoysticks.Unplug(0);
  Frame();
  EXPECT_EQ(JoystickConnected[0], 0);
  EXPECT_EQ(Counter(JoystickKey(0, 3)), -1);
  EXPECT_EQ(Counter(JoystickKey(0, 4)), -1);
  // Joystick input off: the keys keep their values.
  JoystickInputOn = 0;
  Frame();
  EXPECT_EQ(Counter(JoystickKey(0, 3)), -1);
}

}  // namespace
