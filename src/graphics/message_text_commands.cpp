/*
 * Script commands that fill the message text record and set how it is typed. CmdTextAppend and
 * CmdPrintValue check the room with Fits, copy the bytes, queue one code per character and write
 * the NULs. CmdTextEnd queues the closing control codes and sets the thread's text_wait, on which
 * StepMessageText does the typing. CmdMessageWindowCg chooses the layer, keys, delay and closing
 * codes, and CmdMessageWindowGetInfo reads the state back. RegisterTextCommands connects these
 * handlers and the hooks for typing, layer destruction and buffer access.
 */
#include "graphics/message_text_commands.h"

#include <charconv>
#include <cstring>
#include <string>

#include "graphics/cg_record.h"
#include "graphics/font_commands.h"
#include "graphics/message_text.h"
#include "script/commands/system_vars_sources.h"
#include "script/errors/error_report.h"
#include "script/expr/expr_eval.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

constexpr int32_t kPrintedMax = 1024;

// The values are the keyword numbers given to ArgGiven. Each group of four keys is reached as
// first + i, so 2..5 and 6..9 must stay consecutive.
enum WindowKeyword : uint8_t {
  kLayer = 0,
  kDisplay = 1,
  kFirstAdvanceKey = 2,
  kFirstSkipKey = 6,
  kDelay = 10,
  kNewLine = 11,
  kPageClear = 12,
  kNewLineLower = 13,
  kPageClearLower = 14,
  kClickWait = 15,
  kClearNow = 16,
  kEndNewLine = 17,
  kEndPageClear = 18,
  kEndClickWait = 19,
};

enum WindowInfoKeyword : uint8_t { kInfoResult = 8 };

MessageTextRecord& M() { return MessageTextObject; }

// Characters of `n` bytes: a lead byte with its trail byte inside the text is one character, a lead
// byte at the end stands alone.
int32_t CharLengthAt(const char* bytes, int32_t i, int32_t n) {
  return LeadByteTable[static_cast<uint8_t>(bytes[i])] && i + 1 < n ? 2 : 1;
}
// Walks by the same rule as the append loops, so the count Fits is given equals the number of
// codes they add.
int32_t CountChars(const char* bytes, int32_t n) {
  int32_t count = 0;
  for (int32_t i = 0; i < n; i += CharLengthAt(bytes, i, n)) ++count;
  return count;
}

// Whether `n` more bytes in `chars` characters fit; else 102000 is raised.
bool Fits(int32_t n, int32_t chars, bool printed) {
  const MessageTextRecord& m = M();
  // Printed text must stay one byte shorter: with 8180 bytes held, 10 more are accepted from
  // CmdTextAppend but refused from CmdPrintValue.
  const bool text_full = printed ? m.text_length + n >= kMessageTextMax : m.text_length + n > kMessageTextMax;
  if (!m.text || text_full || m.code_count + chars > kMessageCodeCapacity) {
    RaiseScriptError(102000, 1);
    return false;
  }
  return true;
}

// The layer CG named by keyword 0: every folder on the way must exist (the walk names a missing one,
// 100230) and the leaf must be a CG.
ObjectTreeNode* FindLayer(const char* path) {
  char resolved[kTreePathSize];
  if (ResolveTreePath(resolved, path, CgCurrentDir, 0) < 0) return nullptr;
  ObjectTreeNode* node = ResolveParentNode(resolved, &CgTreeRoot) ? FindTreeNode(&CgTreeRoot, resolved, 0) : nullptr;
  if (!node || node->is_folder || !CgRecordOf(node)) {
    RaiseScriptErrorF(101250, 1, CommandName(kSlotMessageWindowCg), resolved);
    return nullptr;
  }
  return node;
}

int SetLayer(const char* path) {
  ObjectTreeNode* node = FindLayer(path);
  if (!node) return -1;
  // The old mark is cleared before the new one is set; in the other order, choosing the present
  // layer again would leave it unmarked. A failed lookup has already returned, so the old layer
  // then stays in use.
  if (CgRecord* old = CgRecordOf(M().layer)) old->text_mark = 0;
  M().layer = node;
  CgRecordOf(node)->text_mark = 1;
  return 0;
}

// A key of the key table for keywords 2..9: 0 means no key.
int SetKey(uint8_t keyword, int32_t entry) {
  const int64_t key = ArgIntValue(keyword);
  if (key < 0 || key > kNoKey) {
    return RaiseScriptErrorF(101000, 1, CommandName(kSlotMessageWindowCg), KeywordName(kSlotMessageWindowCg, keyword),
                             key, 0, kNoKey);
  }
  MessageKeyCodes[entry] = key == 0 ? kNoKey : static_cast<int32_t>(key);
  return 0;
}

bool Asked(uint8_t keyword) { return ArgGiven(keyword) && ArgIntValue(keyword) == 1; }

// Runs as a CG destroy hook, so that MessageTextDraw does not go on drawing into a node that is
// gone; with layer null it does nothing.
void ForgetDestroyedLayer(ObjectTreeNode* node, CgRecord* record) {
  if (M().layer == node || (record && record->text_mark)) M().layer = nullptr;
}

const char* ReadMessageBuffer(MessageTextBuffer which) {
  const char* buffer = which == kMessageText ? M().text : M().codes;
  return buffer ? buffer : "";
}

// Replaces the bytes only: text_length, code_count and the read positions keep their values, so
// typing goes on by the old counts over the new contents. memmove allows the source to lie in the
// same buffer.
void WriteMessageBuffer(MessageTextBuffer which, const char* text, uint32_t length) {
  char* buffer = which == kMessageText ? M().text : M().codes;
  if (!buffer) return;
  if (length >= kMessageBufferSize) length = kMessageBufferSize - 1;
  std::memmove(buffer, text, length);
  buffer[length] = '\0';
}

}  // namespace

int32_t CmdTextAppend() {
  if (DecodeCommandArgs(kSlotTextAppend) != 0) return -1;
  if (CurrentArgRecordCount() == 0) return 0;
  const uint8_t* code = nullptr;
  uint32_t length = 0;
  if (CurrentArgExpr(1, &code, &length, nullptr, nullptr) != 0) return -1;
  const char* bytes = reinterpret_cast<const char*>(code);
  // A longer text is cut to 8191 bytes, one more than can ever fit, so Fits refuses it and the
  // sums there stay small.
  const int32_t n =
      length > static_cast<uint32_t>(kMessageTextMax) ? kMessageTextMax + 1 : static_cast<int32_t>(length);
  if (!Fits(n, CountChars(bytes, n), false)) return -1;
  MessageTextRecord& m = M();
  std::memcpy(m.text + m.text_length, bytes, static_cast<size_t>(n));
  m.text_length += n;
  for (int32_t i = 0; i < n;) {
    const int32_t c = CharLengthAt(bytes, i, n);
    AppendMessageCharCode(c);
    i += c;
  }
  TerminateMessageBuffers();
  return 0;
}

int32_t CmdPrintValue() {
  if (DecodeCommandArgs(kSlotPrintValue) != 0) return -1;
  if (CurrentArgRecordCount() == 0) return 0;
  const uint8_t* code = nullptr;
  uint32_t length = 0;
  uint8_t type = 0;
  if (CurrentArgExpr(1, &code, &length, &type, nullptr) != 0) return -1;
  // As large as any string the evaluator makes, so that the length test below sees it whole.
  static char printed[kExprStringSize];
  int32_t n = 0;
  if (type == 1) {
    n = static_cast<int32_t>(std::to_chars(printed, printed + sizeof printed, EvalExprInt(code, length)).ptr - printed);
  } else if (type == 2) {
    // to_chars writes no NUL, so n alone carries the length; 1.5 gives 1.500000, 8 bytes.
    const auto r =
        std::to_chars(printed, printed + sizeof printed, EvalExprFloat(code, length), std::chars_format::fixed, 6);
    n = r.ec == std::errc{} ? static_cast<int32_t>(r.ptr - printed) : 0;
  } else if (type == 3) {
    // A numeric result prints nothing.
    n = static_cast<int32_t>(EvalExprString(printed, code, length));
  }
  // Room for the bytes is tested before the 1024 limit, so a full buffer raises 102000 even for an
  // overlong string. The second call adds the codes, counted only once the length is known to be
  // within the limit.
  if (!Fits(n, 0, true)) return -1;
  if (n > kPrintedMax) return RaiseScriptError(102030, 1);
  if (!Fits(n, CountChars(printed, n), true)) return -1;
  MessageTextRecord& m = M();
  for (int32_t i = 0; i < n;) {
    const int32_t c = CharLengthAt(printed, i, n);
    if (c == 2) {
      m.text[m.text_length++] = printed[i];
      m.text[m.text_length++] = printed[i + 1];
    } else {
      const uint8_t b = static_cast<uint8_t>(printed[i]);
      // A single byte outside printable ASCII, such as a newline, becomes a space; CmdTextAppend
      // copies such bytes unchanged.
      m.text[m.text_length++] = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : ' ';
    }
    AppendMessageCharCode(c);
    i += c;
  }
  TerminateMessageBuffers();
  return 0;
}

int32_t CmdTextEnd() {
  ScriptThreadContext* thread = CurrentThreadContext;
  // An instruction without an argument record leaves no words to keep.
  thread->text_word1 = 0;
  thread->text_word2 = 0;
  if (CurrentArgRecordCount() > 0) {
    uint32_t words[2];
    std::memcpy(words, CurrentArgRecords(), sizeof words);
    thread->text_word1 = words[0];
    thread->text_word2 = words[1];
  }
  MessageTextRecord& m = M();
  // The order matters: the click wait comes first, so the new line and page clear happen only
  // after the click. With display 0 nothing will be typed, so the text is marked consumed and the
  // next StepMessageText for this thread discards it.
  if (m.display != 0) {
    if (m.end_click_wait && AppendMessageControlCode('C') != 0) return -1;
    if (m.end_new_line && AppendMessageControlCode('R') != 0) return -1;
    if (m.end_page_clear && AppendMessageControlCode('P') != 0) return -1;
  } else {
    m.consumed = 1;
  }
  // Queued even for an empty message, so code_read ends above 0 and StepMessageText can mark the
  // text consumed.
  if (AppendMessageControlCode('E') != 0) return -1;
  thread->text_wait = 1;
  // The result is -1 on success as well; what differs from a failure is that text_wait is set.
  return -1;
}

// Settings are applied one after another, so those made before a failing keyword remain. Display
// comes early because the click wait below tests its new value.
int32_t CmdMessageWindowCg() {
  if (DecodeCommandArgs(kSlotMessageWindowCg) != 0) return -1;
  MessageTextRecord& m = M();
  if (ArgGiven(kLayer) && SetLayer(ArgStrValue(kLayer)) != 0) return -1;
  if (ArgGiven(kDisplay)) m.display = static_cast<int8_t>(ArgIntValue(kDisplay));
  for (int32_t i = 0; i < 4; ++i) {
    if (ArgGiven(static_cast<uint8_t>(kFirstAdvanceKey + i)) &&
        SetKey(static_cast<uint8_t>(kFirstAdvanceKey + i), i) != 0) {
      return -1;
    }
  }
  for (int32_t i = 0; i < 4; ++i) {
    if (ArgGiven(static_cast<uint8_t>(kFirstSkipKey + i)) &&
        SetKey(static_cast<uint8_t>(kFirstSkipKey + i), 4 + i) != 0) {
      return -1;
    }
  }
  if (ArgGiven(kDelay)) {
    const int64_t d = ArgIntValue(kDelay);
    m.char_delay = static_cast<int32_t>(d < 0 ? 0 : d > kMaxCharDelay ? kMaxCharDelay : d);
  }
  if (Asked(kClickWait)) {
    if (AppendMessageControlCode('C') != 0) return -1;
    // With display on, the command ends here and the keywords below are not looked at.
    if (m.display != 0) return -1;
  }
  // These codes are queued behind the text already there, in this fixed order whatever order the
  // script gave them in.
  const struct {
    uint8_t keyword;
    char code;
  } kImmediate[] = {{kNewLine, 'R'}, {kPageClear, 'P'}, {kNewLineLower, 'r'}, {kPageClearLower, 'p'}};
  for (const auto& c : kImmediate) {
    if (Asked(c.keyword) && AppendMessageControlCode(c.code) != 0) return -1;
  }
  if (Asked(kClearNow)) {
    // ResetMessageTextBuffers acts only on consumed text. It also discards codes queued just above
    // by the same command, while the layer's pixels and the pen stay as they are.
    m.consumed = 1;
    ResetMessageTextBuffers();
  }
  if (ArgGiven(kEndNewLine)) m.end_new_line = static_cast<int32_t>(ArgIntValue(kEndNewLine));
  if (ArgGiven(kEndPageClear)) m.end_page_clear = static_cast<int32_t>(ArgIntValue(kEndPageClear));
  if (ArgGiven(kEndClickWait)) m.end_click_wait = static_cast<int32_t>(ArgIntValue(kEndClickWait));
  return 0;
}

int32_t CmdMessageWindowGetInfo() {
  if (DecodeCommandArgs(kSlotMessageWindowGetInfo) != 0) return -1;
  const MessageTextRecord& m = M();
  // Indexed by keyword number, hence the unused first entry. The lowest keyword given wins: with 2
  // and 5 both present, only pen_x is stored, and without keyword 8 nothing is.
  const int64_t values[8] = {
      0, m.display, m.pen_x, m.pen_y, m.click_wait, m.end_new_line, m.end_page_clear, m.end_click_wait};
  for (uint8_t k = 1; k <= 7; ++k) {
    if (!ArgGiven(k)) continue;
    if (ArgGiven(kInfoResult))
      SetArrayElementInt(ArgVarRef(kInfoResult).var_id, ArgVarRef(kInfoResult).element, values[k]);
    return 0;
  }
  return 0;
}

void RegisterTextCommands() {
  RegisterCommandHandler(kSlotFontSet, CmdFontSet);
  RegisterCommandHandler(kSlotFontGetInfo, CmdFontGetInfo);
  RegisterCommandHandler(kSlotTextEnd, CmdTextEnd);
  RegisterCommandHandler(kSlotMessageWindowCg, CmdMessageWindowCg);
  RegisterCommandHandler(kSlotMessageWindowGetInfo, CmdMessageWindowGetInfo);
  RegisterCommandHandler(kSlotPrintValue, CmdPrintValue);
  RegisterCommandHandler(kSlotTextAppend, CmdTextAppend);
  // From here on the scheduler's hook leads to StepMessageText, which relies on the buffers and
  // key defaults set by InitMessageText.
  MessageTextStep = StepMessageText;
  AddCgNodeDestroyHook(ForgetDestroyedLayer);
  SystemVarSourceTable sources = {};
  sources.message_buffer = ReadMessageBuffer;
  sources.set_message_buffer = WriteMessageBuffer;
  InstallSystemVarSources(sources);
}
