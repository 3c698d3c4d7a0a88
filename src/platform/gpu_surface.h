// The OpenGL surface of the GPU path: a child of the main game window filling its client area, with
// an OpenGL context that draws into it. Mouse input passes through it to the window. The GPU path
// calls these on the GUI thread only (it runs its GL work there through the call queue).
//
// The free functions go to the installed backend (Qt under a window system with OpenGL; surfaceless
// EGL in tests). Without one there is no OpenGL.
#pragma once
#include <cstdint>
#include <vector>

enum GpuSurfaceResult : int {
  kGpuSurfaceOk = 0,
  kGpuNoOpenGl = -1,   // the window system makes no OpenGL contexts at all
  kGpuNoMonitor = -2,  // no monitor shows the main window
  kGpuNoContext = -3,  // no context of the asked profile
};

// The profile of the context: 3.3 core, else 3.3 with the compatibility profile.
enum class GpuProfile : uint8_t { kCore33, kCompatibility33 };

// What the made context offers.
struct GpuContextFacts {
  int32_t major, minor;
};

// Where a frame is drawn: the framebuffer object to bind (0 the surface's own) and its size.
struct GpuDrawTarget {
  uint32_t framebuffer;
  int32_t width, height;
};

// Whether OpenGL can be had and which monitor shows the main window (its number in *monitor).
// kGpuSurfaceOk, kGpuNoOpenGl or kGpuNoMonitor.
int GpuSurfaceProbe(int32_t* monitor);
// Makes the surface with a context of `profile` current. kGpuSurfaceOk or kGpuNoContext. A surface
// made before is closed first.
int GpuSurfaceOpen(GpuProfile profile, GpuContextFacts* facts);
// Makes the context current for a frame, the surface following the client area's size. false when
// there is no surface.
bool GpuSurfaceBegin(GpuDrawTarget* target);
// Shows what was drawn since GpuSurfaceBegin.
void GpuSurfaceShow();
// Destroys the surface and its context (nothing when there is none).
void GpuSurfaceClose();
// What the surface last showed: B,G,R,A pixels, rows top-down. false without a surface.
bool GpuSurfaceSnapshot(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);

struct GpuSurfaceBackend {
  int (*probe)(void* ctx, int32_t* monitor);
  int (*open)(void* ctx, GpuProfile profile, GpuContextFacts* facts);
  bool (*begin)(void* ctx, GpuDrawTarget* target);
  void (*show)(void* ctx);
  void (*close)(void* ctx);
  bool (*snapshot)(void* ctx, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
  void* ctx;
};
// Installs `backend` (null restores the default: no OpenGL).
void SetGpuSurfaceBackend(const GpuSurfaceBackend* backend);
