/*
 * Forwards each free function to one installed table of function pointers, handing it the table's
 * own ctx. The table pointer is never null: it starts at a built-in table whose entries report
 * failure or do nothing, and installing null puts that table back, so callers need no check of
 * their own.
 */
#include "platform/gpu_surface.h"

#include <atomic>

namespace {

int NoProbe(void*, int32_t* monitor) {
  *monitor = 0;
  return kGpuNoOpenGl;
}
int NoOpen(void*, GpuProfile, GpuContextFacts*) { return kGpuNoContext; }
bool NoBegin(void*, GpuDrawTarget*) { return false; }
void NoShow(void*) {}
void NoClose(void*) {}
bool NoSnapshot(void*, std::vector<uint32_t>*, int32_t*, int32_t*) { return false; }

// With this table a probe gives monitor 0 and kGpuNoOpenGl, and begin and snapshot return false
// without touching their outputs.
const GpuSurfaceBackend kNoOpenGl = {NoProbe, NoOpen, NoBegin, NoShow, NoClose, NoSnapshot, nullptr};
std::atomic<const GpuSurfaceBackend*> g_backend{&kNoOpenGl};

const GpuSurfaceBackend* B() { return g_backend.load(std::memory_order_acquire); }

}  // namespace

void SetGpuSurfaceBackend(const GpuSurfaceBackend* backend) {
  g_backend.store(backend ? backend : &kNoOpenGl, std::memory_order_release);
}

int GpuSurfaceProbe(int32_t* monitor) { return B()->probe(B()->ctx, monitor); }
int GpuSurfaceOpen(GpuProfile profile, GpuContextFacts* facts) { return B()->open(B()->ctx, profile, facts); }
bool GpuSurfaceBegin(GpuDrawTarget* target) { return B()->begin(B()->ctx, target); }
void GpuSurfaceShow() { B()->show(B()->ctx); }
void GpuSurfaceClose() { B()->close(B()->ctx); }
bool GpuSurfaceSnapshot(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  return B()->snapshot(B()->ctx, pixels, width, height);
}
