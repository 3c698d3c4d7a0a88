// The screen-saver preview as a raster window whose parent is the foreign window (xcb only).
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QWindow>
#include <memory>

#include "platform/clock.h"
#include "platform/gui_pump.h"
#include "platform/screen_saver_preview.h"
#include "platform/termination_signal.h"
#include "platform/x11/x11_display_modes.h"

namespace {

// How often the preview looks whether its parent is still there.
constexpr uint32_t kParentPollMs = 20;

class PreviewWindow : public QRasterWindow {
 public:
  explicit PreviewWindow(QImage picture) : picture_(std::move(picture)) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(QRect(QPoint(0, 0), size()), Qt::black);
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
  }

 private:
  QImage picture_;
};

int32_t QtRunPreview(void*, uint64_t parent, const PreviewPicture* picture) {
  if (!GuiRunning() || QGuiApplication::platformName() != QLatin1String("xcb")) return 0;
  int32_t width = 0, height = 0;
  if (!X11WindowSize(parent, &width, &height)) return 1;
  std::unique_ptr<QWindow> foreign(QWindow::fromWinId(static_cast<WId>(parent)));
  if (!foreign) return 1;
  QImage image;
  if (picture && picture->bgra && picture->width > 0 && picture->height > 0) {
    image = QImage(picture->bgra, picture->width, picture->height, picture->width * 4, QImage::Format_RGB32).copy();
  }
  auto* window = new PreviewWindow(std::move(image));
  window->setParent(foreign.get());
  window->setGeometry(0, 0, width, height);
  window->show();
  while (!TerminationSignalPending() && X11WindowSize(parent, &width, &height)) {
    GuiPumpOnce();
    SleepMs(kParentPollMs);
  }
  // The window system took the preview's window with its parent; only Qt's side is left to end.
  window->setParent(nullptr);
  window->destroy();
  delete window;
  GuiPumpOnce();
  return 0;
}

const ScreenSaverPreviewBackend kQtPreview = {QtRunPreview, nullptr};

}  // namespace

const ScreenSaverPreviewBackend* GuiScreenSaverPreviewBackend() { return &kQtPreview; }
