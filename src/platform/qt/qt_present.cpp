// CPU presentation into the pictures the game windows keep, or as views of the engine's own pixels
// that the paint event reads. A copy runs on the presenting thread under the window's picture lock;
// only the repaint request goes to the GUI thread.
#include <vector>

#include "platform/gui_call_queue.h"
#include "platform/present.h"
#include "platform/qt/qt_game_window.h"

namespace {

PresentSurface SurfaceOf(QImage& image) {
  return {reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(), size_t(image.bytesPerLine()) / 4};
}

// Asks the GUI thread to repaint what changed, once until it has done so.
void RequestRepaint(int32_t index, QtWindowSlot& slot, const QRect& changed) {
  {
    std::lock_guard<std::mutex> g(slot.lock);
    slot.pending_update += changed;
    if (slot.update_posted) return;
    slot.update_posted = true;
  }
  const bool posted = PostToGuiThread([index] {
    QtWindowSlot& s = QtWindowSlots[index];
    if (s.widget) {
      s.widget->FlushPendingUpdate();
      return;
    }
    std::lock_guard<std::mutex> g(s.lock);
    s.pending_update = QRegion();
    s.update_posted = false;
  });
  if (!posted) {
    std::lock_guard<std::mutex> g(slot.lock);
    slot.update_posted = false;
  }
}

// Draws with `draw` into window `index`'s picture and asks for the repaint of what changed.
template <class Draw>
int DrawIntoWindow(int32_t index, Draw&& draw) {
  if (index < 0 || index >= kHostWindowCount) return -1;
  QtWindowSlot& slot = QtWindowSlots[index];
  PresentSpan span;
  {
    std::lock_guard<std::mutex> g(slot.lock);
    if (!slot.exists) return -1;
    SettlePresentView(SurfaceOf(slot.surface), &slot.view);
    span = draw(SurfaceOf(slot.surface));
  }
  if (!span.Empty()) RequestRepaint(index, slot, QRect(span.x0, span.y0, span.x1 - span.x0, span.y1 - span.y0));
  return 0;
}

int QtPresentPicture(void*, int32_t index, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const void* pixels,
                     int32_t src_width, int32_t src_height, int32_t sx, int32_t sy, int32_t sw, int32_t sh) {
  return DrawIntoWindow(index, [&](const PresentSurface& surface) {
    return DrawPictureInto(surface, dx, dy, dw, dh, pixels, src_width, src_height, sx, sy, sw, sh);
  });
}

int QtPresentFill(void*, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t bgrx) {
  return DrawIntoWindow(
      index, [&](const PresentSurface& surface) { return FillPictureInto(surface, x, y, width, height, bgrx); });
}

bool QtPresentSnapshot(void*, int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  if (index < 0 || index >= kHostWindowCount) return false;
  QtWindowSlot& slot = QtWindowSlots[index];
  std::lock_guard<std::mutex> g(slot.lock);
  if (!slot.exists) return false;
  *width = slot.surface.width();
  *height = slot.surface.height();
  SnapshotWithView(SurfaceOf(slot.surface), slot.view, pixels);
  return true;
}

// The paint event reads the viewed pixels on the GUI thread, so only that thread may hand them over.
int QtPresentView(void*, int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height,
                  int32_t cx, int32_t cy, int32_t cw, int32_t ch) {
  if (index < 0 || index >= kHostWindowCount || !IsGuiThread()) return -1;
  QtWindowSlot& slot = QtWindowSlots[index];
  PresentSpan span;
  {
    std::lock_guard<std::mutex> g(slot.lock);
    if (!slot.exists) return -1;
    span = SetPresentView(SurfaceOf(slot.surface), &slot.view, x, y, pixels, width, height, cx, cy, cw, ch);
  }
  if (!span.Empty()) RequestRepaint(index, slot, QRect(span.x0, span.y0, span.x1 - span.x0, span.y1 - span.y0));
  return 0;
}

// The composition runs inside the repaint, on the GUI thread: the window must already view the pixels.
int QtPresentViewComposed(void*, int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height,
                          const PresentSpan* rects, int32_t count, PresentComposer compose, void* ctx) {
  if (index < 0 || index >= kHostWindowCount || !compose || !IsGuiThread()) return -1;
  QtWindowSlot& slot = QtWindowSlots[index];
  GameWindow* widget = nullptr;
  PresentViewRecord view;
  {
    std::lock_guard<std::mutex> g(slot.lock);
    if (!slot.exists || !ViewShows(slot.view, pixels, x, y, width, height)) return -1;
    widget = slot.widget;
    view = slot.view;
  }
  QRegion client;
  for (int32_t i = 0; i < count; ++i) {
    const PresentSpan& r = rects[i];
    client += QRect(x + r.x0, y + r.y0, r.x1 - r.x0, r.y1 - r.y0);
  }
  return widget && widget->RepaintComposed(client, view, compose, ctx) ? 0 : -1;
}

void QtPresentPixelsGone(void*, const void* pixels) {
  for (QtWindowSlot& slot : QtWindowSlots) {
    std::lock_guard<std::mutex> g(slot.lock);
    if (slot.view.pixels == pixels) SettlePresentView(SurfaceOf(slot.surface), &slot.view);
  }
}

const PresentBackend kQtPresent = {QtPresentPicture, QtPresentFill,       QtPresentSnapshot,
                                   QtPresentView,    QtPresentPixelsGone, QtPresentViewComposed,
                                   nullptr};

}  // namespace

const PresentBackend* GuiPresentBackend() { return &kQtPresent; }
