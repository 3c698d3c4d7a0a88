// Message text typing over arbitrary code strings and texts. The first three bytes give the layer's
// width and height and where the input splits into codes and text; each code's size and line advance
// come from its position, so wrapping, dropping, page clears and both glyph kinds all occur. The
// glyphs come from the fake font service.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/quiet_notice.h"
#include "graphics/font_table.h"
#include "graphics/message_text.h"
#include "platform/fake/fake_fonts.h"
#include "platform/notice.h"
#include "script/errors/error_report.h"
#include "support/writer/cg_tree_fixture.h"

namespace {

ScriptThreadContext* Thread() {
  static ScriptThreadContext* thread = static_cast<ScriptThreadContext*>(std::calloc(1, sizeof(ScriptThreadContext)));
  return thread;
}

bool Setup() {
  SetNoticeBackend(&fuzz_quiet::kQuietNotice);
  InstallFakeFonts();
  // A small block glyph keeps the fake's per-pixel rule cheap.
  TheFakeFonts.ink = [](const uint8_t* b, int32_t n, int32_t h, bool, int32_t x, int32_t y) {
    return (x + y + b[0] + n) % 3 == 0 && x < h && y < h;
  };
  EnumerateFonts();
  InitMessageText();
  ResetTestCgTree(300, 300);
  AddTestCgFolder("W0", 0, 300, 300);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Setup();
  (void)ready;
  if (size < 3) return 0;
  ResetErrorReporting();
  const int32_t width = 1 + data[0], height = 1 + data[1];
  ObjectTreeNode* old = FindTreeNode(&CgTreeRoot, "W0/layer", 0);
  if (old) DestroyCgNode(old);
  ObjectTreeNode* layer = AddTestCg("W0/layer", 1, width, height, 0x80808080u);
  MessageTextRecord& m = MessageTextObject;
  m.consumed = 1;
  ResetMessageTextBuffers();
  m.layer = layer;
  m.pen_x = m.pen_y = 0;
  m.antialias = static_cast<int8_t>(data[2] & 1);
  m.box_mode = static_cast<int8_t>((data[2] >> 1) & 1);
  data += 3;
  size -= 3;
  size_t codes = size * (data[-1] >> 2) / 64;
  if (codes > static_cast<size_t>(kMessageCodeCapacity)) codes = kMessageCodeCapacity;
  size_t text = size - codes;
  if (text > static_cast<size_t>(kMessageTextMax)) text = kMessageTextMax;
  for (size_t i = 0; i < codes; ++i) {
    const char c = static_cast<char>(data[i]);
    m.size = static_cast<int32_t>(i * 7 % 40);
    m.line_advance = static_cast<int32_t>(i * 5 % 45);
    if (c == '1' || c == '2') {
      AppendMessageCharCode(c == '2' ? 2 : 1);
    } else {
      AppendMessageControlCode(c);
    }
  }
  std::memcpy(m.text, data + codes, text);
  m.text_length = static_cast<int32_t>(text);
  TerminateMessageBuffers();
  MessageShowAll = 1;
  Thread()->text_wait = 1;
  for (int step = 0; step < 4 && Thread()->text_wait; ++step) {
    StepMessageText(Thread());
    // Click waits end as an advance key would end them.
    if (m.click_wait) {
      m.click_wait = 0;
      ++m.code_read;
      MessageShowAll = 1;
    }
  }
  if (m.text_read > m.text_length) std::abort();
  return 0;
}
