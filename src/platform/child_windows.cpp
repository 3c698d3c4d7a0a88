// The child-window part of window_host.h: dispatch to the installed backend.
#include <atomic>

#include "platform/window_host.h"

namespace {

// These defaults answer as if no child window exists. Id 0 stands for "no window", so a caller
// that keeps it can pass it to the functions below, which ignore it.
int32_t NoCreate(void*, int32_t, const HostChildRect&) { return 0; }
void NoPlace(void*, int32_t, const HostChildRect&) {}
void NoDestroy(void*, int32_t) {}
bool NoExists(void*, int32_t) { return false; }
uint64_t NoNativeId(void*, int32_t) { return 0; }

const ChildWindowBackend kNoChildren = {NoCreate, NoPlace, NoDestroy, NoExists, NoNativeId, nullptr};

// Never null, so callers use it unchecked. Only the pointer is held: an installed backend must
// stay alive while calls can reach it.
std::atomic<const ChildWindowBackend*> g_backend{&kNoChildren};

const ChildWindowBackend* Backend() { return g_backend.load(std::memory_order_acquire); }

// Raises a width or height below 1 to 1 and keeps the position: 0 x -5 becomes 1 x 1.
HostChildRect AtLeastOnePixel(const HostChildRect& r) {
  return {r.x, r.y, r.width < 1 ? 1 : r.width, r.height < 1 ? 1 : r.height};
}

}  // namespace

int32_t HostChildCreate(int32_t parent, const HostChildRect& rect) {
  // An out-of-range parent gives 0 here, without reaching the backend.
  if (parent < 0 || parent >= kHostWindowCount) return 0;
  const ChildWindowBackend* b = Backend();
  return b->create(b->ctx, parent, AtLeastOnePixel(rect));
}

void HostChildPlace(int32_t id, const HostChildRect& rect) {
  // Backends are only ever asked about positive ids.
  if (id <= 0) return;
  const ChildWindowBackend* b = Backend();
  b->place(b->ctx, id, AtLeastOnePixel(rect));
}

void HostChildDestroy(int32_t id) {
  if (id <= 0) return;
  const ChildWindowBackend* b = Backend();
  b->destroy(b->ctx, id);
}

bool HostChildExists(int32_t id) {
  if (id <= 0) return false;
  const ChildWindowBackend* b = Backend();
  return b->exists(b->ctx, id);
}

uint64_t HostChildNativeId(int32_t id) {
  if (id <= 0) return 0;
  const ChildWindowBackend* b = Backend();
  return b->native_id(b->ctx, id);
}

void SetChildWindowBackend(const ChildWindowBackend* backend) {
  g_backend.store(backend ? backend : &kNoChildren, std::memory_order_release);
}
