// The GPU path's device: the OpenGL surface on the main window, the check of what its context offers,
// the quad's vertex array and the filtering program of the shader level. Made at start-up when GPU
// drawing is chosen, made again whole when the presentation finds a reset pending, released at
// shutdown. Every GL step runs on the GUI thread; the calls below go there through the call queue.
#pragma once
#include <atomic>
#include <cstdint>

#include "graphics/gl_frame_renderer.h"

// Set when the main window enters or leaves full screen or changes its size; the next presentation
// makes the device again and clears it.
extern std::atomic<uint8_t> DeviceResetPending;

// The device's state (GUI thread only).
struct GpuDeviceRecord {
  bool surface_open = false;      // the surface and its context exist
  int32_t major = 0, minor = 0;   // the context's OpenGL version
  GlFrameRenderer renderer;       // quad array, program and frame texture
  bool recreate_texture = true;   // the next presentation makes the frame texture
  bool upload_box_shown = false;  // a failed upload was reported since the device was made
  // The picture the frame texture holds (null: none, or not known): while the next frame brings the
  // same one, only its changed rows are uploaded.
  struct {
    const void* pixels = nullptr;
    int32_t row_pixels = 0, width = 0, height = 0;
  } uploaded;
};
extern GpuDeviceRecord GpuDevice;

// Makes the device: CreateD3DDevice, CheckDeviceCaps, SetDefaultRenderStates, the vertex array and
// CreatePixelEffect. 0, or 1 when a step failed (after its box; nothing made stays) or when the shader
// level is not 3 or 2 or the main window's logical size is beyond the largest texture.
int InitDirect3D();
// The surface and a 3.3 context: core, else compatibility. 0, or -1 after its box.
int CreateD3DDevice();
// Whether the context offers OpenGL 3.3; tested once per process (later calls answer 0). 0, or 1
// after the environment-check box.
int CheckDeviceCaps();
// The context's fixed states: no blending, depth test, culling or dithering. 0.
int SetDefaultRenderStates();
// The filtering program of levels 3 and 2 (other levels make none). 0, or -1 after its box.
int CreatePixelEffect();
// Releases everything and makes it again. 0, or -1 after switching to CPU drawing for good.
int ResetD3DDevice();
// Releases the program, array, texture, surface and context, each when it exists. 0; a second call
// finds nothing.
int ReleaseD3DObjects();

// Forgets that the capability check ran (tests).
void ForgetDeviceCapsCheck();
