/*
 * Passes joystick calls to an installed backend, or to a built-in one that offers no slots and no
 * devices. Reading adds its own guard: the slot is checked first, and every failure leaves a
 * centred reading with no buttons.
 */
#include "platform/joystick.h"

#include <atomic>

namespace {

int32_t NoStart(void*) { return 0; }
void NoStep(void*) {}
int NoRead(void*, int32_t, JoystickReading*) { return -1; }

const JoystickBackend kNoJoysticks = {NoStart, NoStep, NoStep, NoRead, nullptr};
std::atomic<const JoystickBackend*> g_backend{&kNoJoysticks};

const JoystickBackend* Backend() { return g_backend.load(std::memory_order_acquire); }

}  // namespace

void SetJoystickBackend(const JoystickBackend* backend) {
  g_backend.store(backend ? backend : &kNoJoysticks, std::memory_order_release);
}

int32_t JoystickStart() {
  const JoystickBackend* b = Backend();
  return b->start(b->ctx);
}

void JoystickStop() {
  const JoystickBackend* b = Backend();
  b->stop(b->ctx);
}

void JoystickUpdate() {
  const JoystickBackend* b = Backend();
  b->update(b->ctx);
}

int JoystickRead(int32_t slot, JoystickReading* out) {
  *out = {32767, 32767, 0};
  // Slots 0 to 15 reach the backend; -1 or 16 returns here with the neutral reading already in
  // place.
  if (slot < 0 || slot >= kJoystickSlots) return -1;
  const JoystickBackend* b = Backend();
  if (b->read(b->ctx, slot, out) == 0) return 0;
  // A device pulled out while held does not stay held.
  *out = {32767, 32767, 0};
  return -1;
}
