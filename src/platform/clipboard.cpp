/*
 * Passes clipboard text between Shift-JIS callers and a UTF-8 backend, converting on each side of
 * the call. The default backend keeps the text in process memory under a mutex, while the backend
 * pointer itself is atomic and needs no lock.
 */
#include "platform/clipboard.h"

#include <atomic>
#include <mutex>

#include "platform/text_sjis.h"

namespace {

std::mutex g_lock;
std::string g_text;
// Kept apart from the text so that an empty string that was set still reads back as text.
bool g_has_text = false;

bool ProcessSet(void*, const std::string& utf8) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_text = utf8;
  g_has_text = true;
  return true;
}

bool ProcessGet(void*, std::string* utf8) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_has_text) return false;
  *utf8 = g_text;
  return true;
}

const ClipboardBackend kProcessClipboard = {ProcessSet, ProcessGet, nullptr};
std::atomic<const ClipboardBackend*> g_backend{&kProcessClipboard};

}  // namespace

bool ClipboardSetText(std::string_view sjis) {
  const ClipboardBackend* b = g_backend.load(std::memory_order_acquire);
  return b->set_text(b->ctx, Cp932ToUtf8(sjis));
}

bool ClipboardGetText(std::string* sjis) {
  const ClipboardBackend* b = g_backend.load(std::memory_order_acquire);
  std::string utf8;
  // On failure the caller's string is left as it was.
  if (!b->get_text(b->ctx, &utf8)) return false;
  *sjis = Utf8ToCp932(utf8);
  return true;
}

void SetClipboardBackend(const ClipboardBackend* backend) {
  g_backend.store(backend ? backend : &kProcessClipboard, std::memory_order_release);
}

void ResetProcessClipboard() {
  std::lock_guard<std::mutex> guard(g_lock);
  g_text.clear();
  g_has_text = false;
}
