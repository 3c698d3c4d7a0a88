// Joysticks through SDL's virtual devices: slots, Windows-style positions, hot plug and the neutral
// reading of an empty slot.
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/joystick.h"

namespace {

struct VirtualStick {
  int device_index = -1;
  SDL_Joystick* handle = nullptr;  // the test's own reference, to move the stick

  explicit VirtualStick(int axes, int buttons) {
    device_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
    if (device_index >= 0) handle = SDL_JoystickOpen(device_index);
  }
  ~VirtualStick() { Detach(); }
  void Detach() {
    if (!handle) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(handle);
    SDL_JoystickClose(handle);
    handle = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
  }
};

class SdlJoystick : public ::testing::Test {
 protected:
  void SetUp() override {
    SetJoystickBackend(SdlJoystickBackend());
    ASSERT_EQ(JoystickStart(), kJoystickSlots);
  }
  void TearDown() override {
    JoystickStop();
    SetJoystickBackend(nullptr);
  }
};

TEST_F(SdlJoystick, PositionsAndButtonsAsWindowsReportsThem) {
  VirtualStick stick(2, 40);
  ASSERT_NE(stick.handle, nullptr) << SDL_GetError();
  JoystickUpdate();
  JoystickReading r;
  ASSERT_EQ(JoystickRead(0, &r), 0);
  // A resting stick reads 32767: neither direction is held.
  EXPECT_EQ(r.x, 32767u);
  EXPECT_EQ(r.y, 32767u);
  EXPECT_EQ(r.buttons, 0u);

  const struct {
    Sint16 x, y;
    uint32_t wx, wy;
  } cases[] = {{-32768, 32767, 0, 65534}, {32767, -32767, 65534, 0}, {1, -1, 32768, 32766}};
  for (const auto& c : cases) {
    SDL_JoystickSetVirtualAxis(stick.handle, 0, c.x);
    SDL_JoystickSetVirtualAxis(stick.handle, 1, c.y);
    JoystickUpdate();
    ASSERT_EQ(JoystickRead(0, &r), 0);
    EXPECT_EQ(r.x, c.wx) << c.x;
    EXPECT_EQ(r.y, c.wy) << c.y;
  }

  SDL_JoystickSetVirtualButton(stick.handle, 0, 1);
  SDL_JoystickSetVirtualButton(stick.handle, 31, 1);
  SDL_JoystickSetVirtualButton(stick.handle, 35, 1);  // past the 32 buttons a slot reports
  JoystickUpdate();
  ASSERT_EQ(JoystickRead(0, &r), 0);
  EXPECT_EQ(r.buttons, 0x80000001u);
}

TEST_F(SdlJoystick, HotPlugKeepsSlotsAndEmptySlotsReadNeutral) {
  JoystickReading r;
  EXPECT_EQ(JoystickRead(0, &r), -1);
  EXPECT_EQ(JoystickRead(-1, &r), -1);
  EXPECT_EQ(JoystickRead(kJoystickSlots, &r), -1);

  VirtualStick first(2, 4);
  VirtualStick second(2, 4);
  ASSERT_NE(second.handle, nullptr) << SDL_GetError();
  JoystickUpdate();
  ASSERT_EQ(JoystickRead(0, &r), 0);
  ASSERT_EQ(JoystickRead(1, &r), 0);

  // The first one is pulled out while a button is held: its slot reads neutral, the second keeps
  // its slot.
  SDL_JoystickSetVirtualButton(first.handle, 2, 1);
  SDL_JoystickSetVirtualAxis(second.handle, 0, -32768);
  JoystickUpdate();
  ASSERT_EQ(JoystickRead(0, &r), 0);
  EXPECT_EQ(r.buttons, 4u);
  first.Detach();
  JoystickUpdate();
  EXPECT_EQ(JoystickRead(0, &r), -1);
  EXPECT_EQ(r.x, 32767u);
  EXPECT_EQ(r.y, 32767u);
  EXPECT_EQ(r.buttons, 0u);
  ASSERT_EQ(JoystickRead(1, &r), 0);
  EXPECT_EQ(r.x, 0u);

  // A new device takes the free slot.
  VirtualStick third(2, 4);
  JoystickUpdate();
  EXPECT_EQ(JoystickRead(0, &r), 0);
}

TEST_F(SdlJoystick, ADeviceWithoutAxesRestsCentred) {
  VirtualStick pad(0, 2);
  ASSERT_NE(pad.handle, nullptr) << SDL_GetError();
  SDL_JoystickSetVirtualButton(pad.handle, 1, 1);
  JoystickUpdate();
  JoystickReading r;
  ASSERT_EQ(JoystickRead(0, &r), 0);
  EXPECT_EQ(r.x, 32767u);
  EXPECT_EQ(r.y, 32767u);
  EXPECT_EQ(r.buttons, 2u);
}

}  // namespace
