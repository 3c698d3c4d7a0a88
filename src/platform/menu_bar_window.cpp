/*
 * Routes calls for the menu bar window to an installed backend, with a do-nothing one as the
 * default. Arguments are tidied on the way: widths are raised to at least 1 and a malformed menu
 * set becomes null, so backends need not handle either. Replacing a backend also destroys the old
 * one's window.
 */
#include "platform/menu_bar_window.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

bool NoCreate(void*, int32_t) { return false; }
void NoDestroy(void*) {}
bool NoneExists(void*) { return false; }
void NoSetMenu(void*, const HostMenuSet*, int32_t) {}
void NoPlace(void*, int32_t, int32_t, int32_t) {}
void NoShow(void*, bool) {}
int32_t NoHeight(void*) { return 0; }

const MenuBarWindowBackend kNoBarWindow = {NoCreate, NoDestroy, NoneExists, NoSetMenu,
                                           NoPlace,  NoShow,    NoHeight,   nullptr};
// Covers only the swap and the destroy that follows it; the forwarding calls read the pointer
// without taking it.
std::mutex g_swap;  // one backend change at a time
std::atomic<const MenuBarWindowBackend*> g_backend{&kNoBarWindow};

const MenuBarWindowBackend* Backend() { return g_backend.load(std::memory_order_acquire); }

}  // namespace

bool HostMenuBarWindowCreate(int32_t width) {
  const MenuBarWindowBackend* b = Backend();
  return b->create(b->ctx, std::max(width, 1));
}

void HostMenuBarWindowDestroy() {
  const MenuBarWindowBackend* b = Backend();
  b->destroy(b->ctx);
}

bool HostMenuBarWindowExists() {
  const MenuBarWindowBackend* b = Backend();
  return b->exists(b->ctx);
}

void HostMenuBarWindowSetMenu(const HostMenuSet* set, int32_t root) {
  const MenuBarWindowBackend* b = Backend();
  // The root index is passed on even when the set is replaced by null, so a backend must test the
  // set first.
  b->set_menu(b->ctx, HostMenuSetWellFormed(set, root) ? set : nullptr, root);
}

void HostMenuBarWindowPlace(int32_t x, int32_t y, int32_t width) {
  const MenuBarWindowBackend* b = Backend();
  b->place(b->ctx, x, y, std::max(width, 1));
}

void HostMenuBarWindowShow(bool shown) {
  const MenuBarWindowBackend* b = Backend();
  b->show(b->ctx, shown);
}

int32_t HostMenuBarWindowHeight() {
  const MenuBarWindowBackend* b = Backend();
  return b->height(b->ctx);
}

void SetMenuBarWindowBackend(const MenuBarWindowBackend* backend) {
  std::lock_guard<std::mutex> g(g_swap);
  const MenuBarWindowBackend* next = backend ? backend : &kNoBarWindow;
  const MenuBarWindowBackend* old = g_backend.exchange(next);
  // The new backend is published before the old one's window goes. Installing the same backend
  // again leaves its window alone.
  if (old != next) old->destroy(old->ctx);
}
