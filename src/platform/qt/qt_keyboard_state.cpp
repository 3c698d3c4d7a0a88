// The keyboard state that the game windows' key and button events build, read by any thread.
#include <atomic>

#include "platform/qt/qt_game_window.h"
#include "platform/qt/qt_vk_keys.h"
#include "platform/window_host.h"

namespace {

std::atomic<uint8_t> g_keys[256];

bool Down(uint8_t vk) { return g_keys[vk].load(std::memory_order_relaxed) & 0x80; }

}  // namespace

void SetHostKeyDown(uint8_t vk, uint8_t side, bool down) {
  const uint8_t value = down ? 0x80 : 0;
  g_keys[vk].store(value, std::memory_order_relaxed);
  if (side == 0) return;
  g_keys[side].store(value, std::memory_order_relaxed);
  // The common key stays down while the other side's key still is.
  const uint8_t other = (side & 1) ? side - 1 : side + 1;
  if (!down && Down(other)) g_keys[vk].store(0x80, std::memory_order_relaxed);
}

void QtKeyboardState(void*, uint8_t out[256]) {
  for (int i = 0; i < 256; ++i) out[i] = g_keys[i].load(std::memory_order_relaxed);
}

void QtClearKeyboardState(void*) {
  for (auto& k : g_keys) k.store(0, std::memory_order_relaxed);
}
