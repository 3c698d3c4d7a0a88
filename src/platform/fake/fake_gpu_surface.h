// The GPU surface for tests: an OpenGL context on Mesa's surfaceless EGL platform (no window system)
// drawing into a framebuffer object of the fake client area's size, with settable failures.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/gpu_surface.h"

struct FakeGpuSurface {
  // Failures to act out.
  bool no_opengl = false;             // the probe finds no OpenGL
  bool no_monitor = false;            // the probe finds no monitor
  bool refuse_core = false;           // no 3.3 core context
  bool refuse_compatibility = false;  // no 3.3 compatibility context
  GpuContextFacts claimed = {0, 0};   // when major is not 0, the version the open reports
  int32_t failing_begins = 0;         // this many frames cannot begin
  int32_t monitor = 0;                // the monitor the probe reports
  int32_t width = 64, height = 48;    // the client area
  // What happened.
  int32_t probes = 0, opens = 0, closes = 0, begins = 0, shows = 0;
  GpuProfile last_profile = GpuProfile::kCore33;
  std::vector<uint32_t> shown;  // B,G,R,A rows top-down, read at each show
  int32_t shown_width = 0, shown_height = 0;
};
extern FakeGpuSurface TheFakeGpuSurface;

// Installs the fake (fresh settings); RemoveFakeGpuSurface closes the context and restores the
// default (no OpenGL).
void InstallFakeGpuSurface();
void RemoveFakeGpuSurface();
// Whether this machine gives surfaceless EGL an OpenGL 3.3 core context (tests skip when not).
bool SurfacelessGlAvailable();
