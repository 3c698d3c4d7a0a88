/*
 * Hands each preview request to the installed backend through an atomic pointer that is never
 * null, so no lock or null check is needed.
 */
#include "platform/screen_saver_preview.h"

#include <atomic>

namespace {

int32_t NothingToShowInto(void*, uint64_t, const PreviewPicture*) { return 0; }

const ScreenSaverPreviewBackend kNoPreview = {NothingToShowInto, nullptr};
std::atomic<const ScreenSaverPreviewBackend*> g_backend{&kNoPreview};

}  // namespace

int32_t RunScreenSaverPreview(uint64_t parent, const PreviewPicture* picture) {
  const ScreenSaverPreviewBackend* b = g_backend.load(std::memory_order_acquire);
  return b->run(b->ctx, parent, picture);
}

void SetScreenSaverPreviewBackend(const ScreenSaverPreviewBackend* backend) {
  // Pairs with the acquire load, so a caller sees the new backend's fields filled in.
  g_backend.store(backend ? backend : &kNoPreview, std::memory_order_release);
}
