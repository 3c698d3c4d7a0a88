// CPU presentation: pictures of 32-bit B,G,R,X pixels (the CG pixel order; the fourth byte is
// ignored) drawn into a game window's client area. Each window keeps the picture it shows, so the
// window system can redraw it at any time without the engine, or views pixels the GUI thread owns
// (PresentView) until they are handed back. Any thread may present a copy; the window shows the
// change at the GUI thread's next pump.
//
// The free functions go to the installed backend (the Qt windows' pictures, installed by GuiStart; a
// fake in tests). Without one there are no windows to present into.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle of a picture or a surface, as [x0, x1) x [y0, y1).
struct PresentSpan {
  int32_t x0, y0, x1, y1;
  bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Draws the source rectangle (sx, sy, sw, sh) of a picture of src_width x src_height pixels (rows
// top-down, packed) into the client rectangle (dx, dy, dw, dh): 1:1 when the sizes match, otherwise
// stretched by nearest pixels. Parts outside the client area or the picture are left out. 0, or -1 when
// the window does not exist. Empty rectangles draw nothing.
int PresentPicture(int32_t index, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const void* pixels, int32_t src_width,
                   int32_t src_height, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
// Fills a client rectangle with one B,G,R,X colour. 0, or -1 when the window does not exist.
int PresentFill(int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t bgrx);
// Copies what the window shows (B,G,R,0xFF, rows top-down). false when the window does not exist.
bool PresentSnapshot(int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);

// Shows a picture of width x height pixels (rows packed, top-down) 1:1 with its top-left at client
// (x, y) without copying it: the window reads the caller's pixels whenever it repaints. The rectangle
// (cx, cy, cw, ch) of the picture is what changed since the window last read them; a window that was
// not already viewing these pixels at this place repaints the whole picture. The window keeps reading
// them until PresentPixelsGone(pixels), until a picture or a fill is drawn into it, or until another
// view replaces this one; each of these first copies what the view shows into the window's own picture.
// Only for pixels that are written on the GUI thread alone, from the GUI thread: a repaint runs there
// too, so it never sees a picture half drawn. -1 when the window does not exist or the call is not on
// the GUI thread (the caller then presents a copy with PresentPicture).
int PresentView(int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height, int32_t cx,
                int32_t cy, int32_t cw, int32_t ch);
// Rows of viewed pixels that are up to date, sent on into the window's picture: `send` takes columns
// [x0, x1) of rows [y0, y1) of the pixels. Any thread may send, rows of different calls never overlap.
struct PresentRowStream {
  void (*send)(void* ctx, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  void* ctx;
};
// Brings viewed pixels up to date; `stream`, when not null, takes each part as soon as it is done.
// True when every row of the rectangles asked for was sent.
using PresentComposer = bool (*)(void* ctx, const PresentRowStream* stream);
// For a window that already views `pixels` (width x height) at client (x, y): the rectangles `rects` of
// them are about to change and are shown at once. The window repaints them now and, as it does, calls
// `compose` once on the GUI thread, which brings the pixels up to date and sends each finished part
// while it is still in the cache; what was not sent the window copies as a repaint does. 0 when
// `compose` was called; -1, without calling it, when the window does not exist, is not on screen, does
// not view these pixels there, or the call is not on the GUI thread: the caller then brings the pixels
// up to date itself and presents them as usual.
int PresentViewComposed(int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height,
                        const PresentSpan* rects, int32_t count, PresentComposer compose, void* ctx);

// Pixels given to PresentView are about to be freed or moved: every window viewing them keeps a copy
// of what it shows instead. Any thread; nothing happens for pixels no window views.
void PresentPixelsGone(const void* pixels);

// `rows` rows of `bytes` bytes (whole pixels), rows `src_stride` bytes apart, to copy into rows
// `dst_stride` bytes apart as StreamPictureRow does: how a window copies the pixels it views into the
// picture it hands the window system.
struct PresentRowCopy {
  uint8_t* dst;
  size_t dst_stride;
  const uint8_t* src;
  size_t src_stride, bytes;
  int32_t rows;
};
// Runs copies whose destinations do not overlap: one repaint's rectangles at once. The engine may
// install a routine that shares the rows among its threads; without one, or when it declines
// (false), the calling thread copies them.
using PresentRowCopier = bool (*)(const PresentRowCopy* copies, int32_t count);
void SetPresentRowCopier(PresentRowCopier copier);  // null: the calling thread copies
void CopyPresentRows(const PresentRowCopy* copies, int32_t count);
// Copies one row of `bytes` / 4 pixels into a window's picture, each with its fourth byte set to 0xFF
// (the picture is opaque, whether its format calls that byte alpha or padding). The window system
// reads the picture next, not the engine: rows of some length are written with streaming stores,
// which neither read the picture's lines first nor push the engine's own pixels out of the cache.
void StreamPictureRow(uint8_t* dst, const uint8_t* src, size_t bytes);

// Where the pictures go: one function for each free function above, each given `ctx`.
struct PresentBackend {
  int (*picture)(void* ctx, int32_t index, int32_t dx, int32_t dy, int32_t dw, int32_t dh, const void* pixels,
                 int32_t src_width, int32_t src_height, int32_t sx, int32_t sy, int32_t sw, int32_t sh);
  int (*fill)(void* ctx, int32_t index, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t bgrx);
  bool (*snapshot)(void* ctx, int32_t index, std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
  int (*view)(void* ctx, int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width, int32_t height,
              int32_t cx, int32_t cy, int32_t cw, int32_t ch);
  void (*pixels_gone)(void* ctx, const void* pixels);
  int (*view_composed)(void* ctx, int32_t index, int32_t x, int32_t y, const void* pixels, int32_t width,
                       int32_t height, const PresentSpan* rects, int32_t count, PresentComposer compose,
                       void* compose_ctx);
  void* ctx;
};

// Installs `backend` (null restores the default: no windows).
void SetPresentBackend(const PresentBackend* backend);

// For backends: a window's kept picture, `width` x `height` pixels, rows `stride` pixels apart.
struct PresentSurface {
  uint32_t* pixels;
  int32_t width, height;
  size_t stride;
};
// What PresentPicture and PresentFill do to a window's picture (the fourth byte becomes 0xFF).
PresentSpan DrawPictureInto(const PresentSurface& surface, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                            const void* pixels, int32_t src_width, int32_t src_height, int32_t sx, int32_t sy,
                            int32_t sw, int32_t sh);
PresentSpan FillPictureInto(const PresentSurface& surface, int32_t x, int32_t y, int32_t width, int32_t height,
                            uint32_t bgrx);

// For backends: the pixels a window views (PresentView) in place of part of its kept picture.
struct PresentViewRecord {
  const uint32_t* pixels = nullptr;  // null: no view
  int32_t x = 0, y = 0, width = 0, height = 0;
};
// What PresentView does to a window's view; the part of the client area to repaint (empty when the
// view did not change). The old view, when it is replaced, is first settled into `surface`.
PresentSpan SetPresentView(const PresentSurface& surface, PresentViewRecord* view, int32_t x, int32_t y,
                           const void* pixels, int32_t width, int32_t height, int32_t cx, int32_t cy, int32_t cw,
                           int32_t ch);
// Whether `view` shows `pixels` (width x height) at client (x, y): what PresentViewComposed asks of a
// window.
bool ViewShows(const PresentViewRecord& view, const void* pixels, int32_t x, int32_t y, int32_t width, int32_t height);
// Copies what the view shows into `surface` and ends the view (nothing without one).
void SettlePresentView(const PresentSurface& surface, PresentViewRecord* view);
// Copies the surface and the view over it as the window shows them (B,G,R,0xFF).
void SnapshotWithView(const PresentSurface& surface, const PresentViewRecord& view, std::vector<uint32_t>* out);
