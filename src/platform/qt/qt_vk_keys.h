// Qt keys to Windows virtual-key numbers, as the engine's key table counts keys.
#pragma once
#include <cstdint>

// Virtual keys that the window code itself needs by name.
enum : uint8_t {
  kVkLButton = 0x01,
  kVkRButton = 0x02,
  kVkMButton = 0x04,
  kVkShift = 0x10,
  kVkControl = 0x11,
  kVkMenu = 0x12,
  kVkKana = 0x15,
  kVkKanji = 0x19,
  kVkConvert = 0x1C,
  kVkNonConvert = 0x1D,
  kVkSpace = 0x20,
  kVkF10 = 0x79,
  kVkLShift = 0xA0,
  kVkRShift = 0xA1,
  kVkLControl = 0xA2,
  kVkRControl = 0xA3,
  kVkLMenu = 0xA4,
  kVkRMenu = 0xA5,
};

struct VkKey {
  uint8_t vk;    // 0: a key the engine has no number for
  uint8_t side;  // Shift, Ctrl and Alt: the left or right form (kVkL* / kVkR*); else 0
};

// `qt_key` is the Qt::Key of the event, `keypad` whether it came from the numeric keypad.
// `scan_code` is the native scan code (an X11 key code: the evdev code + 8; 0 when unknown) and
// `native_key` the native key symbol (an X11 keysym; 0 when unknown). The keys of the character block
// are placed by their position on a Japanese 106/109 keyboard when the scan code is known (so a key
// keeps its number whatever Shift does to its character); letters follow the layout.
VkKey VkFromQtKey(int qt_key, bool keypad, uint32_t scan_code, uint32_t native_key);
