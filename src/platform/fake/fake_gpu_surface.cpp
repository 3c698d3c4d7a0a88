/*
 * Runs real OpenGL without a window: an open creates a context, a begin hands out a framebuffer
 * object of the client area's size, and a show reads that framebuffer back into memory, where
 * snapshots and tests find it. One EGL display, context and framebuffer are shared by all these
 * steps. A begin needs a successful open first, and opening again discards the earlier context
 * with its framebuffer.
 */
#include "platform/fake/fake_gpu_surface.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/glcorearb.h>

#include <cstring>

FakeGpuSurface TheFakeGpuSurface;

namespace {

// The display lasts across installs; the framebuffer and renderbuffer names belong to the context
// and are reset with it. fb_width and fb_height are the size of the allocated storage, which can
// lag behind the size the test sets.
struct EglState {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  GLuint framebuffer = 0, colour = 0;
  int32_t fb_width = 0, fb_height = 0;
};
EglState g_egl;

EGLDisplay Display() {
  if (g_egl.display != EGL_NO_DISPLAY) return g_egl.display;
  EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  // A failure is not remembered, so the next call tries again.
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, nullptr, nullptr)) return EGL_NO_DISPLAY;
  g_egl.display = d;
  return d;
}

void DropContext() {
  if (g_egl.context == EGL_NO_CONTEXT) return;
  // The GL deletions act on the current context, so it is made current first.
  eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_egl.context);
  if (g_egl.framebuffer) glDeleteFramebuffers(1, &g_egl.framebuffer);
  if (g_egl.colour) glDeleteRenderbuffers(1, &g_egl.colour);
  // A context that is still current would just be marked for destruction, so it is released before
  // being destroyed.
  eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(g_egl.display, g_egl.context);
  g_egl.context = EGL_NO_CONTEXT;
  g_egl.framebuffer = g_egl.colour = 0;
  // A zero size makes the next Begin allocate storage for the new context.
  g_egl.fb_width = g_egl.fb_height = 0;
}

EGLContext MakeContext(GpuProfile profile) {
  EGLDisplay d = Display();
  // EGL creates OpenGL ES contexts unless desktop OpenGL is bound for the thread.
  if (d == EGL_NO_DISPLAY || !eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  const EGLint mask = profile == GpuProfile::kCore33 ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                                     : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT;
  const EGLint attribs[] = {
      EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK, mask, EGL_NONE};
  // No config is needed because drawing goes to a framebuffer object, not to an EGL surface.
  return eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
}

int Probe(void*, int32_t* monitor) {
  FakeGpuSurface& f = TheFakeGpuSurface;
  ++f.probes;
  *monitor = f.monitor;
  // Missing OpenGL is reported ahead of a missing monitor. The monitor number has been written in
  // either case.
  if (f.no_opengl || Display() == EGL_NO_DISPLAY) return kGpuNoOpenGl;
  return f.no_monitor ? kGpuNoMonitor : kGpuSurfaceOk;
}

int Open(void*, GpuProfile profile, GpuContextFacts* facts) {
  FakeGpuSurface& f = TheFakeGpuSurface;
  ++f.opens;
  f.last_profile = profile;
  // Dropped before the refusal check, so a refused open leaves no context and later begins fail.
  DropContext();
  if ((profile == GpuProfile::kCore33 && f.refuse_core) ||
      (profile == GpuProfile::kCompatibility33 && f.refuse_compatibility)) {
    return kGpuNoContext;
  }
  g_egl.context = MakeContext(profile);
  if (g_egl.context == EGL_NO_CONTEXT) return kGpuNoContext;
  eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_egl.context);
  // The real version is reported unless the test claims another: claimed {2, 1} reports 2.1
  // although the context made is at least 3.3.
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  *facts = f.claimed.major != 0 ? f.claimed : GpuContextFacts{major, minor};
  return kGpuSurfaceOk;
}

bool Begin(void*, GpuDrawTarget* target) {
  FakeGpuSurface& f = TheFakeGpuSurface;
  ++f.begins;
  if (g_egl.context == EGL_NO_CONTEXT) return false;
  // Failing begins are used up one by one, and only while a context exists: with 2 set, the third
  // begin succeeds.
  if (f.failing_begins > 0) {
    --f.failing_begins;
    return false;
  }
  eglMakeCurrent(g_egl.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_egl.context);
  if (!g_egl.framebuffer) {
    glGenFramebuffers(1, &g_egl.framebuffer);
    glGenRenderbuffers(1, &g_egl.colour);
  }
  // Storage is made again when the client area changes, and its contents are then undefined. On
  // other frames nothing is bound here, so the caller binds the framebuffer named in target.
  if (g_egl.fb_width != f.width || g_egl.fb_height != f.height) {
    glBindRenderbuffer(GL_RENDERBUFFER, g_egl.colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, f.width, f.height);
    glBindFramebuffer(GL_FRAMEBUFFER, g_egl.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, g_egl.colour);
    g_egl.fb_width = f.width;
    g_egl.fb_height = f.height;
  }
  *target = {g_egl.framebuffer, f.width, f.height};
  return true;
}

bool ReadFramebuffer(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  if (g_egl.context == EGL_NO_CONTEXT || !g_egl.framebuffer) return false;
  const int32_t w = g_egl.fb_width, h = g_egl.fb_height;
  std::vector<uint32_t> bottom_up(size_t(w) * size_t(h));
  // Binds the read target alone, leaving the draw binding as the caller had it.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g_egl.framebuffer);
  // Drawing code may have left other pack settings, and a longer row length would write past the
  // buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());
  pixels->resize(bottom_up.size());
  for (int32_t y = 0; y < h; ++y) {
    // OpenGL returns the bottom row first, so rows are reversed: with h = 48, output row 0 comes
    // from row 47.
    std::memcpy(pixels->data() + size_t(y) * size_t(w), bottom_up.data() + size_t(h - 1 - y) * size_t(w),
                size_t(w) * 4);
  }
  *width = w;
  *height = h;
  return true;
}

void Show(void*) {
  FakeGpuSurface& f = TheFakeGpuSurface;
  ++f.shows;
  glFinish();
  // If nothing can be read, the previous picture and its size stay.
  ReadFramebuffer(&f.shown, &f.shown_width, &f.shown_height);
}

void Close(void*) {
  ++TheFakeGpuSurface.closes;
  DropContext();
}

bool Snapshot(void*, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  const FakeGpuSurface& f = TheFakeGpuSurface;
  // Gives the last shown picture, not the frame being drawn. With a context but no show yet, it
  // returns true with no pixels and size 0x0.
  if (g_egl.context == EGL_NO_CONTEXT) return false;
  *pixels = f.shown;
  *width = f.shown_width;
  *height = f.shown_height;
  return true;
}

const GpuSurfaceBackend kFake = {Probe, Open, Begin, Show, Close, Snapshot, nullptr};

}  // namespace

void InstallFakeGpuSurface() {
  // Ends a context left by an earlier install, so the fresh settings do not meet an old
  // framebuffer.
  DropContext();
  TheFakeGpuSurface = FakeGpuSurface{};
  SetGpuSurfaceBackend(&kFake);
}

void RemoveFakeGpuSurface() {
  DropContext();
  SetGpuSurfaceBackend(nullptr);
}

bool SurfacelessGlAvailable() {
  if (Display() == EGL_NO_DISPLAY) return false;
  if (g_egl.context != EGL_NO_CONTEXT) return true;
  // A trial context, destroyed without being made current. Success therefore leaves no context
  // open, and a begin still needs its own open.
  EGLContext c = MakeContext(GpuProfile::kCore33);
  if (c == EGL_NO_CONTEXT) return false;
  eglDestroyContext(g_egl.display, c);
  return true;
}
