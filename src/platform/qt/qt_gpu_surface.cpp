// The GPU surface under Qt: a native child window of the main game window with an OpenGL context,
// covering its client area below the menu bar. Mouse input passes through it to the game window; an
// exposure asks the engine to present again, since the surface keeps no picture of its own. GUI
// thread only (every function goes there through the call queue).
#include <dlfcn.h>
#include <link.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <QExposeEvent>
#include <QGuiApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cstring>
#include <memory>

#include "platform/gpu_surface.h"
#include "platform/gui_call_queue.h"
#include "platform/gui_pump.h"
#include "platform/qt/qt_game_window.h"
#include "platform/window_host.h"

namespace {

class GpuPane : public QWindow {
 public:
  explicit GpuPane(QWindow* parent) : QWindow(parent) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFlag(Qt::WindowTransparentForInput, true);
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (!isExposed()) return;
    HostEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.kind = HostEventKind::kPaint;
    ev.window = 0;
    ev.width = width();
    ev.height = height();
    DeliverHostEvent(ev);
  }
};

struct QtGpuSurface {
  QPointer<GpuPane> pane;
  std::unique_ptr<QOpenGLContext> context;
};
QtGpuSurface g_gpu;  // GUI thread only

// Mesa's GL driver keeps a few allocations until the process ends and is unloaded with the last
// context. Kept loaded, the leak checker can name those allocations and pass over them.
void KeepGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        const char* name = info->dlpi_name;
        if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libGLX_mesa"))) {
          dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

bool Headless() {
  const QString name = QGuiApplication::platformName();
  return name == QLatin1String("offscreen") || name == QLatin1String("minimal");
}

// The client area of the main window in the window's own coordinates.
QRect ClientRect(GameWindow* w) { return QRect(QPoint(0, w->ClientTop()), w->ClientSize()); }

void CloseOnGui() {
  if (g_gpu.context) g_gpu.context->doneCurrent();
  g_gpu.context.reset();
  if (g_gpu.pane) {
    g_gpu.pane->destroy();
    delete g_gpu.pane.data();
  }
  g_gpu.pane = nullptr;
}

int Probe(void*, int32_t* monitor) {
  int result = kGpuNoOpenGl;
  *monitor = 0;
  RunOnGuiThreadF([&] {
    // Headless platforms show nothing and make no contexts to show it with.
    if (!qGuiApp || Headless()) return;
    GameWindow* w = QtWindowSlots[0].widget;
    QScreen* screen = w ? w->screen() : nullptr;
    if (screen) *monitor = int32_t(std::max<qsizetype>(QGuiApplication::screens().indexOf(screen), 0));
    result = screen ? kGpuSurfaceOk : kGpuNoMonitor;
  });
  return result;
}

int Open(void*, GpuProfile profile, GpuContextFacts* facts) {
  int result = kGpuNoContext;
  RunOnGuiThreadF([&] {
    CloseOnGui();
    GameWindow* w = QtWindowSlots[0].widget;
    if (!w) return;
    w->winId();  // the main window becomes native, so that the pane can be its child
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(profile == GpuProfile::kCore33 ? QSurfaceFormat::CoreProfile
                                                     : QSurfaceFormat::CompatibilityProfile);
    format.setSwapInterval(0);
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create()) return;
    KeepGlDriverLoaded();
    auto* pane = new GpuPane(w->windowHandle());
    pane->setFormat(context->format());
    pane->setGeometry(ClientRect(w));
    pane->create();
    pane->show();
    // Below the movie and Flash children, which show over the picture.
    pane->lower();
    if (!context->makeCurrent(pane)) {
      delete pane;
      return;
    }
    g_gpu.pane = pane;
    g_gpu.context = std::move(context);
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    *facts = {major, minor};
    result = kGpuSurfaceOk;
  });
  return result;
}

bool Begin(void*, GpuDrawTarget* target) {
  bool ok = false;
  RunOnGuiThreadF([&] {
    GameWindow* w = QtWindowSlots[0].widget;
    if (!g_gpu.context || !g_gpu.pane || !w) return;
    const QRect client = ClientRect(w);
    if (g_gpu.pane->geometry() != client) g_gpu.pane->setGeometry(client);
    if (!g_gpu.context->makeCurrent(g_gpu.pane)) return;
    const qreal ratio = g_gpu.pane->devicePixelRatio();
    *target = {g_gpu.context->defaultFramebufferObject(), int32_t(client.width() * ratio),
               int32_t(client.height() * ratio)};
    ok = target->width > 0 && target->height > 0;
  });
  return ok;
}

void Show(void*) {
  RunOnGuiThreadF([] {
    if (g_gpu.context && g_gpu.pane) g_gpu.context->swapBuffers(g_gpu.pane);
  });
}

void Close(void*) {
  RunOnGuiThreadF([] { CloseOnGui(); });
}

bool Snapshot(void*, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  bool ok = false;
  RunOnGuiThreadF([&] {
    if (!g_gpu.pane || !g_gpu.pane->screen()) return;
    // What the window system shows of the surface.
    const QImage shot =
        g_gpu.pane->screen()->grabWindow(g_gpu.pane->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) return;
    *width = shot.width();
    *height = shot.height();
    pixels->resize(size_t(*width) * size_t(*height));
    for (int32_t y = 0; y < *height; ++y) {
      std::memcpy(pixels->data() + size_t(y) * size_t(*width), shot.constScanLine(y), size_t(*width) * 4);
    }
    ok = true;
  });
  return ok;
}

const GpuSurfaceBackend kQtGpu = {Probe, Open, Begin, Show, Close, Snapshot, nullptr};

}  // namespace

const GpuSurfaceBackend* GuiGpuSurfaceBackend() { return &kQtGpu; }
