#include "platform/qt/qt_vk_keys.h"

#include <Qt>

// Hand-laid tables: one row per line, columns aligned.
// clang-format off

namespace {

struct QtKeyVk {
  int qt_key;
  uint8_t vk;
};

// Keys without a character, by their Qt key.
constexpr QtKeyVk kNamedKeys[] = {
    {Qt::Key_Backspace, 0x08},   {Qt::Key_Tab, 0x09},         {Qt::Key_Backtab, 0x09},
    {Qt::Key_Clear, 0x0C},       {Qt::Key_Return, 0x0D},      {Qt::Key_Enter, 0x0D},
    {Qt::Key_Pause, 0x13},       {Qt::Key_CapsLock, 0x14},    {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},       {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},         {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},          {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
    {Qt::Key_Select, 0x29},      {Qt::Key_Print, 0x2C},       {Qt::Key_SysReq, 0x2C},
    {Qt::Key_Execute, 0x2B},     {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},
    {Qt::Key_Help, 0x2F},        {Qt::Key_Super_L, 0x5B},     {Qt::Key_Super_R, 0x5C},
    {Qt::Key_Meta, 0x5B},        {Qt::Key_Menu, 0x5D},        {Qt::Key_Sleep, 0x5F},
    {Qt::Key_NumLock, 0x90},     {Qt::Key_ScrollLock, 0x91},
    // Japanese keys.
    {Qt::Key_Henkan, kVkConvert},          {Qt::Key_Muhenkan, kVkNonConvert},
    {Qt::Key_Hiragana_Katakana, kVkKana},  {Qt::Key_Hiragana, kVkKana},
    {Qt::Key_Katakana, kVkKana},           {Qt::Key_Kana_Lock, kVkKana},
    {Qt::Key_Kana_Shift, kVkKana},         {Qt::Key_Zenkaku_Hankaku, kVkKanji},
    {Qt::Key_Zenkaku, kVkKanji},           {Qt::Key_Hankaku, kVkKanji},
    {Qt::Key_Kanji, kVkKanji},             {Qt::Key_Eisu_toggle, 0x14},
    {Qt::Key_Eisu_Shift, 0x14},
};

// The numeric keypad, by the Qt key it gives with Num Lock on. Without Num Lock the keypad gives the
// navigation keys, which the table above serves.
constexpr QtKeyVk kKeypadKeys[] = {
    {Qt::Key_0, 0x60},        {Qt::Key_1, 0x61},        {Qt::Key_2, 0x62},     {Qt::Key_3, 0x63},
    {Qt::Key_4, 0x64},        {Qt::Key_5, 0x65},        {Qt::Key_6, 0x66},     {Qt::Key_7, 0x67},
    {Qt::Key_8, 0x68},        {Qt::Key_9, 0x69},        {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},     {Qt::Key_Comma, 0x6C},    {Qt::Key_Minus, 0x6D}, {Qt::Key_Period, 0x6E},
    {Qt::Key_Slash, 0x6F},    {Qt::Key_Enter, 0x0D},    {Qt::Key_Return, 0x0D},
};

struct ScanVk {
  uint16_t scan;  // X11 key code (evdev + 8)
  uint8_t vk;
};

// The character block and the Japanese keys by position, numbered as on a Japanese keyboard.
constexpr ScanVk kPositions[] = {
    {10, '1'},  {11, '2'},  {12, '3'},  {13, '4'},  {14, '5'},  {15, '6'},  {16, '7'},  {17, '8'},
    {18, '9'},  {19, '0'},  {20, 0xBD},  // - =
    {21, 0xDE},                          // ^ ~
    {132, 0xDC},                         // yen |
    {24, 'Q'},  {25, 'W'},  {26, 'E'},  {27, 'R'},  {28, 'T'},  {29, 'Y'},  {30, 'U'},  {31, 'I'},
    {32, 'O'},  {33, 'P'},  {34, 0xC0},  // @ `
    {35, 0xDB},                          // [ {
    {38, 'A'},  {39, 'S'},  {40, 'D'},  {41, 'F'},  {42, 'G'},  {43, 'H'},  {44, 'J'},  {45, 'K'},
    {46, 'L'},  {47, 0xBB},              // ; +
    {48, 0xBA},                          // : *
    {51, 0xDD},                          // ] }
    {52, 'Z'},  {53, 'X'},  {54, 'C'},  {55, 'V'},  {56, 'B'},  {57, 'N'},  {58, 'M'},  {59, 0xBC},
    {60, 0xBE}, {61, 0xBF},              // , . /
    {97, 0xE2},                          // \ _ (ro)
    {94, 0xE2},                          // the extra key of 102-key keyboards
    {65, kVkSpace},
    {49, kVkKanji},                      // hankaku/zenkaku
    {93, kVkKanji},
    {100, kVkConvert},  {102, kVkNonConvert},
    {101, kVkKana},     {98, kVkKana},   {99, kVkKana},
};

// Shift, Ctrl and Alt by position.
constexpr ScanVk kModifierPositions[] = {
    {50, kVkLShift}, {62, kVkRShift}, {37, kVkLControl}, {105, kVkRControl}, {64, kVkLMenu}, {108, kVkRMenu},
};

// Without a scan code: characters as a Japanese keyboard gives them, shifted or not.
struct CharVk {
  char ch;
  uint8_t vk;
};
constexpr CharVk kCharacters[] = {
    {'!', '1'},  {'"', '2'},  {'#', '3'},  {'$', '4'},  {'%', '5'},  {'&', '6'},  {'\'', '7'},
    {'(', '8'},  {')', '9'},  {':', 0xBA}, {'*', 0xBA}, {';', 0xBB}, {'+', 0xBB}, {',', 0xBC},
    {'<', 0xBC}, {'-', 0xBD}, {'=', 0xBD}, {'.', 0xBE}, {'>', 0xBE}, {'/', 0xBF}, {'?', 0xBF},
    {'@', 0xC0}, {'`', 0xC0}, {'[', 0xDB}, {'{', 0xDB}, {'|', 0xDC}, {']', 0xDD}, {'}', 0xDD},
    {'^', 0xDE}, {'~', 0xDE}, {'\\', 0xE2}, {'_', 0xE2},
};

template <class T, size_t N>
int FindQtKey(const T (&table)[N], int qt_key) {
  for (const T& e : table) {
    if (e.qt_key == qt_key) return e.vk;
  }
  return 0;
}

template <size_t N>
uint8_t FindScan(const ScanVk (&table)[N], uint32_t scan) {
  for (const ScanVk& e : table) {
    if (e.scan == scan) return e.vk;
  }
  return 0;
}

VkKey Modifier(uint8_t common, uint8_t left, uint8_t right, uint32_t scan_code, uint32_t native_key,
               uint32_t right_keysym) {
  uint8_t side = FindScan(kModifierPositions, scan_code);
  if (side != left && side != right) side = native_key == right_keysym ? right : left;
  return {common, side};
}

}  // namespace

VkKey VkFromQtKey(int qt_key, bool keypad, uint32_t scan_code, uint32_t native_key) {
  // X11 keysyms of the right-hand modifiers, for when only the keysym tells the side.
  constexpr uint32_t kXkShiftR = 0xFFE2, kXkControlR = 0xFFE4, kXkAltR = 0xFFEA;
  switch (qt_key) {
    case Qt::Key_Shift:
      return Modifier(kVkShift, kVkLShift, kVkRShift, scan_code, native_key, kXkShiftR);
    case Qt::Key_Control:
      return Modifier(kVkControl, kVkLControl, kVkRControl, scan_code, native_key, kXkControlR);
    case Qt::Key_Alt:
      return Modifier(kVkMenu, kVkLMenu, kVkRMenu, scan_code, native_key, kXkAltR);
    case Qt::Key_AltGr:
      return {kVkMenu, kVkRMenu};
    default:
      break;
  }
  if (keypad) {
    if (int vk = FindQtKey(kKeypadKeys, qt_key)) return {static_cast<uint8_t>(vk), 0};
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) return {static_cast<uint8_t>(0x70 + (qt_key - Qt::Key_F1)), 0};
  if (int vk = FindQtKey(kNamedKeys, qt_key)) return {static_cast<uint8_t>(vk), 0};
  // Letters follow the layout, as the letter keys do on Windows.
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return {static_cast<uint8_t>(qt_key), 0};
  if (scan_code != 0) {
    if (uint8_t vk = FindScan(kPositions, scan_code)) return {vk, 0};
  }
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) return {static_cast<uint8_t>(qt_key), 0};
  if (qt_key == Qt::Key_yen) return {0xDC, 0};
  for (const CharVk& c : kCharacters) {
    if (c.ch == qt_key) return {c.vk, 0};
  }
  return {0, 0};
}
// clang-format on
