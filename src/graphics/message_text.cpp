/*
 * Types queued message text into the layer CG, a step at a time. The record holds two queues: raw
 * text bytes, and codes with parallel attribute arrays; text_read counts bytes and code_read
 * counts codes, so the two move separately. StepMessageText looks at the keys and runs
 * MessageTextDraw, which consults CharDelayElapsed and KinsokuLineBreak before drawing a
 * character. Once the codes are used up, the text is marked consumed, the buffers are emptied and
 * the waiting thread is released. AppendMessageCharCode writes unchecked into buffers that
 * InitMessageText must have allocated.
 */
#include "graphics/message_text.h"

#include <cstdlib>
#include <cstring>

#include "graphics/cg_record.h"
#include "graphics/dirty_areas.h"
#include "graphics/glyph_draw.h"
#include "platform/clock.h"
#include "script/commands/system_vars_sources.h"
#include "script/errors/error_report.h"

MessageTextRecord MessageTextObject = {};
int32_t MessageKeyCodes[kMessageKeyCount] = {};
uint32_t MessageShowAll = 0;
uint32_t MessageTypingClock = 0;

// Line breaking tests an entry's index and not just its presence, so the order is fixed: another
// hanging character belongs among the first 23 and shifts the index constants below.
const uint16_t KinsokuTable[kKinsokuEntries] = {
    0x816A, 0x8178, 0x8176, 0x8141, 0x8142, 0x8362, 0x8387, 0x8385, 0x8383, 0x8348, 0x8346, 0x8344, 0x8342, 0x8340,
    0x82C1, 0x82E5, 0x82E3, 0x82E1, 0x82A7, 0x82A5, 0x82A3, 0x82A1, 0x829F,  // may hang in the last
                                                                             // slot
    0x8148, 0x8149,                                                          // ？ ！
    0x8169, 0x8177, 0x8175,                                                  // （ 『 「
};

namespace {

constexpr int32_t kQuestion = 23, kExclamation = 24, kFirstOpening = 25;
constexpr int32_t kDefaultKeys[kMessageKeyCount] = {1, 13, kNoKey, kNoKey, 17, kNoKey, kNoKey, kNoKey};

MessageTextRecord& M() { return MessageTextObject; }

template <class T>
bool Allocate(T** buffer, size_t count) {
  *buffer = static_cast<T*>(std::calloc(count, sizeof(T)));
  return *buffer != nullptr;
}

void FreeBuffers() {
  MessageTextRecord& m = M();
  std::free(m.text);
  std::free(m.codes);
  std::free(m.code_sizes);
  std::free(m.code_line_advances);
  std::free(m.code_delays);
  std::free(m.code_colours);
  std::free(m.code_colours2);
  std::free(m.code_bold);
}

// Keeps values inside the int16_t attribute arrays: -5 becomes 0 and 40000 becomes 32767.
int16_t Short(int32_t v) { return static_cast<int16_t>(v < 0 ? 0 : v > kMaxCharDelay ? kMaxCharDelay : v); }

bool KeyHeld(int32_t key) { return SystemVarSources.key_counter(key) > 0; }
bool KeyPressed(int32_t key) { return SystemVarSources.key_counter(key) == 1; }
bool AnySkipHeld() {
  for (int i = 4; i < 8; ++i) {
    if (KeyHeld(MessageKeyCodes[i])) return true;
  }
  return false;
}
bool AnyAdvancePressed() {
  for (int i = 0; i < 4; ++i) {
    if (KeyPressed(MessageKeyCodes[i])) return true;
  }
  return false;
}

// Steps over the 'C' that MessageTextDraw stops at without passing. Restarting the timing keeps
// the time spent waiting for the click from counting towards the delays that follow.
void EndClickWait() {
  MessageTextRecord& m = M();
  m.restart_timing = 1;
  m.click_wait = 0;
  ++m.code_read;
}

// The two-byte character at text position t as one number; 0 when its bytes are not both there.
uint16_t CharAt(int32_t t) {
  const MessageTextRecord& m = M();
  if (t < 0 || t + 2 > m.text_length) return 0;
  return static_cast<uint16_t>(static_cast<uint8_t>(m.text[t]) << 8 | static_cast<uint8_t>(m.text[t + 1]));
}

int32_t KinsokuIndex(uint16_t ch) {
  for (int32_t i = 0; i < kKinsokuEntries; ++i) {
    if (KinsokuTable[i] == ch) return i;
  }
  return -1;
}

int32_t DrawCodeChar(int32_t code, int32_t length, ObjectTreeNode* layer) {
  MessageTextRecord& m = M();
  return DrawTextGlyph(reinterpret_cast<const uint8_t*>(m.text + m.text_read), length, m.code_colours[code],
                       m.code_colours2[code], m.code_sizes[code], m.code_line_advances[code], m.code_bold[code],
                       static_cast<uint8_t>(m.antialias), 0, m.pen_x, m.pen_y, static_cast<uint8_t>(m.box_mode), layer);
}

// With text_read at the end, character codes still queued find no bytes and are passed without
// drawing. The -1 tells MessageTextDraw not to draw the present one either.
int32_t Drop() {
  M().text_read = M().text_length;
  return -1;
}

}  // namespace

int InitMessageText() {
  MessageTextRecord& m = M();
  FreeBuffers();
  m = MessageTextRecord{};
  m.end_new_line = 1;
  m.end_page_clear = 1;
  m.end_click_wait = 1;
  m.display = 1;
  m.size = 20;
  m.line_advance = 20;
  m.colour = 0xFFFFFF;
  m.colour2 = kSameColour;
  m.antialias = 1;
  // ResetMessageTextBuffers does nothing unless this is 1, so the call at the end depends on it.
  m.consumed = 1;
  std::memcpy(MessageKeyCodes, kDefaultKeys, sizeof MessageKeyCodes);
  MessageShowAll = 0;
  MessageTypingClock = 0;
  const size_t codes = kMessageCodeCapacity + 1;
  if (!Allocate(&m.text, kMessageTextBufferSize) || !Allocate(&m.codes, codes) || !Allocate(&m.code_sizes, codes) ||
      !Allocate(&m.code_line_advances, codes) || !Allocate(&m.code_delays, codes) ||
      !Allocate(&m.code_colours, codes) || !Allocate(&m.code_colours2, codes) || !Allocate(&m.code_bold, codes)) {
    // Buffers allocated before the failure stay in the record, where the next InitMessageText or
    // ResetMessageText frees them.
    return 1;
  }
  ResetMessageTextBuffers();
  return 0;
}

void ResetMessageText() {
  FreeBuffers();
  M() = MessageTextRecord{};
  std::memcpy(MessageKeyCodes, kDefaultKeys, sizeof MessageKeyCodes);
  MessageShowAll = 0;
  MessageTypingClock = 0;
}

int AppendMessageControlCode(char code) {
  MessageTextRecord& m = M();
  if (!m.codes || m.code_count >= kMessageCodeCapacity) return RaiseScriptError(102000, 1);
  const int32_t i = m.code_count++;
  m.codes[i] = code;
  m.code_sizes[i] = Short(m.size);
  m.code_line_advances[i] = Short(m.line_advance);
  m.code_delays[i] = 0;
  m.code_colours[i] = m.colour;
  m.code_colours2[i] = m.colour2;
  m.code_bold[i] = static_cast<uint8_t>(m.bold);
  // The capacity excludes the NUL: with 8200 codes this writes index 8200, the last of the 8201
  // allocated.
  m.codes[m.code_count] = '\0';
  return 0;
}

// The attributes are stored with the character, so a later style change leaves queued text as it
// was. A one-byte character gets half the delay, rounded down: 25 ms gives 12.
void AppendMessageCharCode(int32_t length) {
  MessageTextRecord& m = M();
  const int32_t i = m.code_count++;
  m.code_colours[i] = m.colour;
  m.code_colours2[i] = m.colour2;
  m.code_sizes[i] = Short(m.size);
  m.code_line_advances[i] = Short(m.line_advance);
  m.code_bold[i] = static_cast<uint8_t>(m.bold);
  m.codes[i] = length == 2 ? '2' : '1';
  m.code_delays[i] = Short(length == 2 ? m.char_delay : m.char_delay / 2);
}

void TerminateMessageBuffers() {
  MessageTextRecord& m = M();
  m.text[m.text_length] = '\0';
  m.codes[m.code_count] = '\0';
}

int32_t ResetMessageTextBuffers() {
  MessageTextRecord& m = M();
  if (m.consumed != 1) return 0;
  m.consumed = 0;
  m.text_length = m.code_count = m.text_read = m.code_read = 0;
  m.restart_timing = 1;
  if (!m.text) return 0;
  const size_t codes = kMessageCodeCapacity + 1;
  std::memset(m.text, 0, kMessageTextBufferSize);
  std::memset(m.codes, 0, codes);
  std::memset(m.code_sizes, 0, codes * sizeof(int16_t));
  std::memset(m.code_line_advances, 0, codes * sizeof(int16_t));
  std::memset(m.code_delays, 0, codes * sizeof(int16_t));
  std::memset(m.code_colours, 0, codes * sizeof(uint32_t));
  std::memset(m.code_colours2, 0, codes * sizeof(uint32_t));
  std::memset(m.code_bold, 0, codes);
  return 0;
}

int32_t CharDelayElapsed() {
  MessageTextRecord& m = M();
  if (MessageShowAll || m.text_read == 0) return 0;
  const uint32_t delay = static_cast<uint32_t>(static_cast<int32_t>(m.code_delays[m.code_read]));
  // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps to 0.
  const uint32_t elapsed = NowMs() - MessageTypingClock;
  if (delay > elapsed) return -1;
  // The clock moves on by the delay, not to the present, so a late step catches up: with delays of
  // 30 and 70 ms elapsed, two characters pass at once and the third waits with 10 ms already
  // counted.
  MessageTypingClock += delay;
  return 0;
}

int32_t KinsokuLineBreak(ObjectTreeNode* layer) {
  MessageTextRecord& m = M();
  const CgRecord* r = CgRecordOf(layer);
  const int32_t i = m.code_read;
  const int64_t s = m.code_sizes[i];
  const int64_t a = m.code_line_advances[i];
  // A layer without a record counts as 0 x 0, so the height test below drops its text.
  const int64_t w = r ? r->width : 0;
  const int64_t h = r ? r->height : 0;
  if (m.pen_y + a + 2 >= h) return Drop();
  // Returns 0 after moving the pen, so the caller draws this character at the start of the new
  // line, unless that line does not fit the height either.
  auto wrap = [&]() {
    m.pen_x = 0;
    m.pen_y += static_cast<int32_t>(a);
    return m.pen_y + a + 2 >= h ? Drop() : 0;
  };
  const int64_t x = m.pen_x;
  const bool two_byte = m.codes[i] == '2';
  // For width 200 and size 20: from x = 178 the character wraps; from 158 one slot is left, which
  // only a hanging character may take; from 118 an opening bracket already moves to the next line,
  // so that it does not end this one.
  if (x + s + 2 >= w) return wrap();
  if (x + 2 * s + 2 >= w) {
    if (!two_byte) return wrap();
    const int32_t k = KinsokuIndex(CharAt(m.text_read));
    if (k < 0 || k >= kQuestion) return wrap();
    m.pen_x += DrawCodeChar(i, 2, layer);
    m.text_read += 2;
    return -1;
  }
  if (x + 4 * s + 2 >= w && two_byte) {
    const int32_t k = KinsokuIndex(CharAt(m.text_read));
    // ！ followed by ？ is drawn as a pair with the first one's attributes, so no break falls
    // between them. code_read moves by one here and by one more in MessageTextDraw after the -1.
    if (k == kExclamation && i + 1 < m.code_count && m.codes[i + 1] == '2' &&
        KinsokuIndex(CharAt(m.text_read + 2)) == kQuestion) {
      m.pen_x += DrawCodeChar(i, 2, layer);
      m.text_read += 2;
      m.pen_x += DrawCodeChar(i, 2, layer);
      m.text_read += 2;
      ++m.code_read;
      return -1;
    }
    if (k >= kFirstOpening) return wrap();
  }
  return 0;
}

void MessageTextDraw() {
  MessageTextRecord& m = M();
  ObjectTreeNode* layer = m.layer;
  if (!layer || !m.codes) return;
  bool changed = false;
  while (m.code_read < m.code_count) {
    if (m.restart_timing) {
      m.restart_timing = 0;
      MessageTypingClock = NowMs();
    }
    const char code = m.codes[m.code_read];
    if (code == '1' || code == '2') {
      if (CharDelayElapsed() != 0) break;
      const int32_t length = code == '2' ? 2 : 1;
      // A character whose bytes are not all in the text (the text was rewritten by a script, or
      // dropped below the layer) draws nothing.
      if (m.text_read + length > m.text_length) {
        m.text_read = m.text_length;
        ++m.code_read;
        continue;
      }
      if (KinsokuLineBreak(layer) != 0) {
        ++m.code_read;
        changed = true;
        continue;
      }
      m.pen_x += DrawCodeChar(m.code_read, length, layer);
      m.text_read += length;
      ++m.code_read;
      changed = true;
      continue;
    }
    if (code == 'C') {
      // code_read stays on the 'C', so later steps stop here again until EndClickWait passes it.
      // Clearing MessageShowAll lets the text after the click type at its own pace.
      m.click_wait = 1;
      MessageShowAll = 0;
      break;
    }
    if (code == 'E') {
      ++m.code_read;
    } else if (code == 'P' || code == 'p') {
      CgRecord* r = CgRecordOf(layer);
      if (r && r->pixels) std::memset(r->pixels, 0, static_cast<size_t>(r->width) * 4 * r->height);
      m.pen_x = 0;
      m.pen_y = 0;
      ++m.code_read;
      changed = true;
    } else if (code == 'R' || code == 'r') {
      m.pen_x = 0;
      m.pen_y += m.code_line_advances[m.code_read];
      ++m.code_read;
    } else {
      // This return bypasses the report after the loop, so what was drawn so far is reported
      // first.
      if (changed) PropagateCgDirtyRect(layer);
      RaiseScriptErrorF(900010, 1, static_cast<int64_t>(static_cast<uint8_t>(code)));
      return;
    }
  }
  if (changed) PropagateCgDirtyRect(layer);
  if (m.code_read >= m.code_count) MessageShowAll = 0;
}

void StepMessageText(ScriptThreadContext* thread) {
  MessageTextRecord& m = M();
  if (!thread->text_wait) return;
  if (m.display == 1) {
    // Skip keys are read before drawing and so act in this step; advance keys are read after it,
    // so a press shows its effect from the next step.
    if (AnySkipHeld()) {
      if (m.click_wait) {
        EndClickWait();
      } else {
        MessageShowAll = 1;
      }
    }
    MessageTextDraw();
    if (m.code_count != 0 && (AnyAdvancePressed() || AnySkipHeld())) {
      if (m.click_wait) {
        EndClickWait();
      } else if (m.code_read < m.code_count) {
        MessageShowAll = 1;
      }
    }
    if (m.code_read < m.code_count) return;
    // With display other than 1 this is bypassed: the text stays queued unless something else
    // marked it consumed, yet the thread is released all the same.
    if (m.code_read > 0) m.consumed = 1;
  }
  ResetMessageTextBuffers();
  thread->text_wait = 0;
}
