// Joysticks through SDL's joystick subsystem (no SDL video). Devices are matched to slots by their
// instance id; SDL's own event queue is not used, arrivals and removals are found by looking.
#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "platform/joystick.h"

namespace {

struct JoystickSlots {
  std::mutex lock;
  bool started = false;
  SDL_Joystick* device[kJoystickSlots] = {};
  SDL_JoystickID id[kJoystickSlots] = {};
};

JoystickSlots& Slots() {
  static JoystickSlots s;
  return s;
}

// SDL axes rest at 0 in -32768..32767; Windows positions rest at 32767 in 0..65535.
uint32_t WindowsPosition(Sint16 axis) { return static_cast<uint32_t>(std::clamp(int32_t(axis) + 32767, 0, 65535)); }

void CloseSlot(JoystickSlots& s, int32_t slot) {
  SDL_JoystickClose(s.device[slot]);
  s.device[slot] = nullptr;
  s.id[slot] = 0;
}

int32_t SdlStart(void*) {
  JoystickSlots& s = Slots();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.started) return kJoystickSlots;
  // Termination signals belong to the engine, not to SDL's event queue.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
  // Nothing reads SDL's event queue; positions are read directly.
  SDL_JoystickEventState(SDL_IGNORE);
  s.started = true;
  return kJoystickSlots;
}

void SdlStop(void*) {
  JoystickSlots& s = Slots();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.started) return;
  for (int32_t i = 0; i < kJoystickSlots; ++i) {
    if (s.device[i]) CloseSlot(s, i);
  }
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  s.started = false;
}

void SdlUpdate(void*) {
  JoystickSlots& s = Slots();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.started) return;
  SDL_JoystickUpdate();
  for (int32_t i = 0; i < kJoystickSlots; ++i) {
    if (s.device[i] && !SDL_JoystickGetAttached(s.device[i])) CloseSlot(s, i);
  }
  const int count = SDL_NumJoysticks();
  for (int d = 0; d < count; ++d) {
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(d);
    if (id < 0) continue;
    bool known = false;
    int32_t free_slot = -1;
    for (int32_t i = 0; i < kJoystickSlots; ++i) {
      if (s.device[i] && s.id[i] == id) known = true;
      if (!s.device[i] && free_slot < 0) free_slot = i;
    }
    if (known || free_slot < 0) continue;
    if (SDL_Joystick* j = SDL_JoystickOpen(d)) {
      s.device[free_slot] = j;
      s.id[free_slot] = id;
    }
  }
}

int SdlRead(void*, int32_t slot, JoystickReading* out) {
  JoystickSlots& s = Slots();
  std::lock_guard<std::mutex> g(s.lock);
  SDL_Joystick* j = s.device[slot];
  if (!s.started || !j) return -1;
  if (SDL_JoystickNumAxes(j) >= 2) {
    out->x = WindowsPosition(SDL_JoystickGetAxis(j, 0));
    out->y = WindowsPosition(SDL_JoystickGetAxis(j, 1));
  }
  const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
  for (int b = 0; b < buttons; ++b) {
    if (SDL_JoystickGetButton(j, b)) out->buttons |= 1u << b;
  }
  return 0;
}

const JoystickBackend kSdlJoysticks = {SdlStart, SdlStop, SdlUpdate, SdlRead, nullptr};

}  // namespace

const JoystickBackend* SdlJoystickBackend() { return &kSdlJoysticks; }
