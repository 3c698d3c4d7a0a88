/*
 * Checks the translation of Qt key events into 8-bit virtual key codes by calling VkFromQtKey
 * directly, so no window system is started. One test feeds a table of single events and compares
 * the exact code and side. The other goes the opposite way: it gathers the codes that many inputs
 * produce and then looks for each required code among them. Neither test shares state with the
 * other, so a new mapping usually needs a table row, and a new required code needs both a list
 * entry and an input that yields it.
 */
#include <gtest/gtest.h>

#include <Qt>

#include "platform/qt/qt_vk_keys.h"

namespace {

struct KeyCase {
  const char* what;
  int qt_key;
  // Separates keys that share a Qt code: Key_0 gives 0x60 with this set and '0' without it.
  // Key_Home gives 0x24 even when it is set.
  bool keypad;
  // Can decide between keys that send the same character: Key_Backslash gives 0xDC with 132 but
  // 0xE2 with 97.
  uint32_t scan;  // X11 key code, 0 unknown
  // Tells the side when the scan code is 0: 0xFFE2 turns Key_Shift into side 0xA1.
  uint32_t keysym;
  uint8_t vk;
  // Left or right code of a modifier, while vk keeps the common one; 0 for other keys. A Shift of
  // unknown side counts as left, 0xA0.
  uint8_t side;
};

TEST(QtVkKeys, Table) {
  const KeyCase cases[] = {
      {"letter", Qt::Key_A, false, 38, 0, 'A', 0},
      {"letter follows the layout, not the position", Qt::Key_Q, false, 38, 0, 'Q', 0},
      {"digit", Qt::Key_1, false, 10, 0, '1', 0},
      {"shifted digit keeps the digit key", Qt::Key_Exclam, false, 10, 0, '1', 0},
      {"shifted digit without scan code", Qt::Key_QuoteDbl, false, 0, 0, '2', 0},
      {"escape", Qt::Key_Escape, false, 9, 0, 0x1B, 0},
      {"enter", Qt::Key_Return, false, 36, 0, 0x0D, 0},
      {"keypad enter", Qt::Key_Enter, true, 104, 0, 0x0D, 0},
      {"tab", Qt::Key_Tab, false, 23, 0, 0x09, 0},
      {"backtab is the tab key", Qt::Key_Backtab, false, 23, 0, 0x09, 0},
      {"space", Qt::Key_Space, false, 65, 0, 0x20, 0},
      {"arrow", Qt::Key_Left, false, 113, 0, 0x25, 0},
      {"page down", Qt::Key_PageDown, false, 117, 0, 0x22, 0},
      {"F1", Qt::Key_F1, false, 67, 0, 0x70, 0},
      {"F24", Qt::Key_F24, false, 0, 0, 0x87, 0},
      {"keypad 0", Qt::Key_0, true, 90, 0, 0x60, 0},
      {"keypad 9", Qt::Key_9, true, 81, 0, 0x69, 0},
      {"keypad multiply", Qt::Key_Asterisk, true, 63, 0, 0x6A, 0},
      {"keypad divide", Qt::Key_Slash, true, 106, 0, 0x6F, 0},
      {"keypad without num lock", Qt::Key_Home, true, 79, 0, 0x24, 0},
      {"left shift by scan code", Qt::Key_Shift, false, 50, 0, 0x10, 0xA0},
      {"right shift by scan code", Qt::Key_Shift, false, 62, 0, 0x10, 0xA1},
      {"right shift by keysym", Qt::Key_Shift, false, 0, 0xFFE2, 0x10, 0xA1},
      {"shift, side unknown", Qt::Key_Shift, false, 0, 0, 0x10, 0xA0},
      {"right ctrl", Qt::Key_Control, false, 105, 0, 0x11, 0xA3},
      {"left alt", Qt::Key_Alt, false, 64, 0, 0x12, 0xA4},
      {"alt gr", Qt::Key_AltGr, false, 108, 0, 0x12, 0xA5},
      {"num lock", Qt::Key_NumLock, false, 77, 0, 0x90, 0},
      {"scroll lock", Qt::Key_ScrollLock, false, 78, 0, 0x91, 0},
      // Japanese keys.
      {"henkan", Qt::Key_Henkan, false, 100, 0, 0x1C, 0},
      {"muhenkan", Qt::Key_Muhenkan, false, 102, 0, 0x1D, 0},
      {"henkan by position only", Qt::Key_unknown, false, 100, 0, 0x1C, 0},
      {"kana", Qt::Key_Hiragana_Katakana, false, 101, 0, 0x15, 0},
      {"zenkaku/hankaku", Qt::Key_Zenkaku_Hankaku, false, 49, 0, 0x19, 0},
      {"yen key", Qt::Key_Backslash, false, 132, 0, 0xDC, 0},
      {"ro key gives the same character, another key", Qt::Key_Backslash, false, 97, 0, 0xE2, 0},
      {"ro key shifted", Qt::Key_Underscore, false, 97, 0, 0xE2, 0},
      {"colon key", Qt::Key_Colon, false, 48, 0, 0xBA, 0},
      {"colon key shifted", Qt::Key_Asterisk, false, 48, 0, 0xBA, 0},
      {"semicolon key", Qt::Key_Semicolon, false, 47, 0, 0xBB, 0},
      {"at key", Qt::Key_At, false, 34, 0, 0xC0, 0},
      {"caret key", Qt::Key_AsciiCircum, false, 21, 0, 0xDE, 0},
      {"minus key shifted", Qt::Key_Equal, false, 20, 0, 0xBD, 0},
      {"comma", Qt::Key_Comma, false, 59, 0, 0xBC, 0},
      {"slash", Qt::Key_Slash, false, 61, 0, 0xBF, 0},
      {"character without scan code", Qt::Key_BracketRight, false, 0, 0, 0xDD, 0},
      {"yen character", Qt::Key_yen, false, 0, 0, 0xDC, 0},
      {"unknown key", Qt::Key_Launch0, false, 0, 0, 0, 0},
  };
  for (const KeyCase& c : cases) {
    const VkKey k = VkFromQtKey(c.qt_key, c.keypad, c.scan, c.keysym);
    EXPECT_EQ(k.vk, c.vk) << c.what;
    EXPECT_EQ(k.side, c.side) << c.what;
  }
}

// Every key of the engine's key list can be produced by some Qt key.
TEST(QtVkKeys, CoversTheEngineKeyList) {
  // One slot per 8-bit code. An unmapped key returns 0 and marks slot 0, which is harmless because
  // the list below has no 0.
  bool produced[256] = {};
  for (int qt_key : {Qt::Key_Backspace, Qt::Key_Tab,    Qt::Key_Return,   Qt::Key_Pause,   Qt::Key_Escape,
                     Qt::Key_Space,     Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_End,     Qt::Key_Home,
                     Qt::Key_Left,      Qt::Key_Up,     Qt::Key_Right,    Qt::Key_Down,    Qt::Key_Print,
                     Qt::Key_Insert,    Qt::Key_Delete, Qt::Key_Help,     Qt::Key_NumLock, Qt::Key_ScrollLock}) {
    produced[VkFromQtKey(qt_key, false, 0, 0).vk] = true;
  }
  for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) produced[VkFromQtKey(k, false, 0, 0).vk] = true;
  for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) produced[VkFromQtKey(k, false, 0, 0).vk] = true;
  // The same Qt digits as above, but the keypad flag moves them to 96 to 105.
  for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) produced[VkFromQtKey(k, true, 0, 0).vk] = true;
  for (int k : {Qt::Key_Asterisk, Qt::Key_Plus, Qt::Key_Comma, Qt::Key_Minus, Qt::Key_Period, Qt::Key_Slash}) {
    produced[VkFromQtKey(k, true, 0, 0).vk] = true;
  }
  for (int k = Qt::Key_F1; k <= Qt::Key_F24; ++k) produced[VkFromQtKey(k, false, 0, 0).vk] = true;
  for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt}) {
    // Each modifier meets all six scan codes, mismatched pairs included, since only the union
    // counts. Codes 160 to 165 are reported in side, so this loop has to record both fields.
    for (uint32_t scan : {50u, 62u, 37u, 105u, 64u, 108u}) {
      const VkKey k = VkFromQtKey(key, false, scan, 0);
      produced[k.vk] = produced[k.side] = true;
    }
  }
  // X11 key codes start at 8. With no Qt key given, the position alone must decide; punctuation
  // off the keypad, such as 0xBA, and code 226 are reached only here.
  for (uint32_t scan = 8; scan < 256; ++scan) produced[VkFromQtKey(Qt::Key_unknown, false, scan, 0).vk] = true;

  std::vector<int> list = {8, 9, 13, 16, 17, 18, 19, 27, 144, 145, 226};
  for (int v = 32; v <= 40; ++v) list.push_back(v);
  for (int v = 44; v <= 57; ++v) list.push_back(v);
  for (int v = 65; v <= 90; ++v) list.push_back(v);
  for (int v = 96; v <= 135; ++v) list.push_back(v);
  for (int v = 160; v <= 165; ++v) list.push_back(v);
  for (int v = 186; v <= 192; ++v) list.push_back(v);
  for (int v = 219; v <= 222; ++v) list.push_back(v);
  // Guards the ranges against a slip: 11 + 9 + 14 + 26 + 40 + 6 + 7 + 4 = 117. Update the total
  // along with the list.
  ASSERT_EQ(list.size(), 117u);
  for (int v : list) { EXPECT_TRUE(produced[v]) << "virtual key " << v; }
}

}  // namespace
