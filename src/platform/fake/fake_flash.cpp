/*
 * Controls are entries in a global vector, while the frame numbers, playing state and variables
 * are single values shared by all live controls. The backend functions work under the lock, and a
 * released control stays in the vector, which keeps ids unique until the next install.
 */
#include "platform/fake/fake_flash.h"

FakeFlash TheFakeFlash;

namespace {

using Guard = std::lock_guard<std::mutex>;

// Under the lock: the live control `id`.
const FakeFlashControl* Live(uint32_t id) {
  // Zero is refused because id - 1 would wrap to a huge index.
  if (id == 0 || id > TheFakeFlash.controls.size()) return nullptr;
  const FakeFlashControl* c = &TheFakeFlash.controls[id - 1];
  return c->released ? nullptr : c;
}

uint32_t Create(void*, int32_t child, const std::string& path, int32_t* total_frames) {
  Guard g(TheFakeFlash.lock);
  FakeFlashControl c;
  c.id = static_cast<uint32_t>(TheFakeFlash.controls.size() + 1);
  c.child = child;
  c.path = path;
  TheFakeFlash.controls.push_back(c);
  *total_frames = TheFakeFlash.total_frames;
  return c.id;
}

bool Playing(void*, uint32_t id) {
  Guard g(TheFakeFlash.lock);
  return Live(id) && TheFakeFlash.playing;
}

int32_t Frame(void*, uint32_t id) {
  Guard g(TheFakeFlash.lock);
  // A released or unknown control reports frame 0, whatever current_frame says.
  return Live(id) ? TheFakeFlash.current_frame : 0;
}

bool Variable(void*, uint32_t id, const char* name, std::string* value) {
  Guard g(TheFakeFlash.lock);
  auto it = TheFakeFlash.variables.find(name);
  // A released control answers no variables even if the table has the name, and value is then left
  // untouched.
  if (!Live(id) || it == TheFakeFlash.variables.end()) return false;
  *value = it->second;
  return true;
}

void Release(void*, uint32_t id) {
  Guard g(TheFakeFlash.lock);
  // Releasing twice or with an unknown id changes nothing.
  if (id != 0 && id <= TheFakeFlash.controls.size()) TheFakeFlash.controls[id - 1].released = true;
}

const FlashBackend kFakeFlash = {Create, Playing, Frame, Variable, Release, nullptr};

}  // namespace

std::vector<FakeFlashControl> FakeFlash::Controls() {
  // Returns a copy made under the lock, so a test can examine it while more controls are created.
  Guard g(lock);
  return controls;
}

void InstallFakeFlash() {
  {
    Guard g(TheFakeFlash.lock);
    TheFakeFlash.total_frames = 120;
    TheFakeFlash.current_frame = 7;
    TheFakeFlash.playing = true;
    TheFakeFlash.variables.clear();
    TheFakeFlash.controls.clear();
  }
  SetFlashBackend(&kFakeFlash);
}

void RemoveFakeFlash() { SetFlashBackend(nullptr); }
