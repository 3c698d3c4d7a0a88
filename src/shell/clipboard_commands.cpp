#include "shell/clipboard_commands.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clipboard.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"

namespace {

// Only the start of another program's text is read.
constexpr size_t kClipboardTake = 1024;

}  // namespace

int32_t CmdClipboardSet() {
  if (DecodeCommandArgs(kSlotClipboardSet) != 0) return -1;
  if (!ArgGiven(0) || !ArgGiven(1)) return 0;
  const char* text = ArgStrValue(1);
  ClipboardSetText(std::string_view(text, std::strlen(text)));
  return 0;
}

int32_t CmdClipboardGet() {
  if (DecodeCommandArgs(kSlotClipboardGet) != 0) return -1;
  if (!ArgGiven(0)) return 0;
  std::string text;
  // An empty clipboard ends the turn without a message; the variable keeps its value.
  if (!ClipboardGetText(&text)) return -1;
  // The text stops at its first NUL, as a C text does.
  const size_t length = std::min(std::strlen(text.c_str()), kClipboardTake);
  std::string kept;
  kept.reserve(length + 1);
  for (size_t i = 0; i < length; ++i) {
    const uint8_t c = static_cast<uint8_t>(text[i]);
    if (LeadByteTable[c] && i + 1 < text.size() && text[i + 1] != '\0') {
      // A character that starts at the last byte taken stays whole.
      kept.push_back(text[i]);
      kept.push_back(text[++i]);
    } else if (c >= 32) {
      kept.push_back(text[i]);
    }
  }
  if (ArgGiven(1)) StoreStringElement(ArgVarRef(1).var_id, ArgVarRef(1).element, kept.c_str());
  return 0;
}
