/*
 * Forwards each Flash control call to an installed table of functions, handing the table its own
 * ctx. One atomic pointer holds the table and is never null, so no call has to check for a missing
 * player.
 */
#include "platform/flash.h"

#include <atomic>

namespace {

uint32_t NoCreate(void*, int32_t, const std::string&, int32_t* total_frames) {
  *total_frames = 0;
  return 0;
}
bool NoPlaying(void*, uint32_t) { return false; }
int32_t NoFrame(void*, uint32_t) { return 0; }
bool NoVariable(void*, uint32_t, const char*, std::string*) { return false; }
void NoRelease(void*, uint32_t) {}

const FlashBackend kNoPlayer = {NoCreate, NoPlaying, NoFrame, NoVariable, NoRelease, nullptr};

std::atomic<const FlashBackend*> g_backend{&kNoPlayer};

// The acquire pairs with the release in SetFlashBackend: a thread that sees a new table also sees
// what was written into it beforehand.
const FlashBackend* Backend() { return g_backend.load(std::memory_order_acquire); }

}  // namespace

uint32_t FlashCreateControl(int32_t child, const std::string& path, int32_t* total_frames) {
  *total_frames = 0;
  // The frame count is already 0 here, so a refused child leaves no stale value.
  if (child <= 0) return 0;
  const FlashBackend* b = Backend();
  return b->create(b->ctx, child, path, total_frames);
}

bool FlashControlPlaying(uint32_t control) {
  const FlashBackend* b = Backend();
  return control != 0 && b->playing(b->ctx, control);
}

int32_t FlashControlCurrentFrame(uint32_t control) {
  const FlashBackend* b = Backend();
  return control != 0 ? b->CurrentFrame(b->ctx, control) : 0;
}

bool FlashControlVariable(uint32_t control, const char* name, std::string* value) {
  const FlashBackend* b = Backend();
  // Control 0 answers false with value left untouched.
  return control != 0 && b->GetVariable(b->ctx, control, name, value);
}

void FlashReleaseControl(uint32_t control) {
  if (control == 0) return;
  const FlashBackend* b = Backend();
  b->release(b->ctx, control);
}

void SetFlashBackend(const FlashBackend* backend) {
  g_backend.store(backend ? backend : &kNoPlayer, std::memory_order_release);
}
