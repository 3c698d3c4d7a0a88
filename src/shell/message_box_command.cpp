#include "shell/message_box_command.h"

#include <string>

#include "platform/notice.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "shell/input_cursor.h"

namespace {

constexpr uint32_t kKwCaption = 0, kKwText = 1, kKwInitial = 9, kKwInputInto = 10, kKwAnswerInto = 11, kKwOkCancel = 13,
                   kKwYesNo = 14, kKwYesNoCancel = 15, kKwInput = 16, kKwMaxBytes = 17, kKwDefault = 18, kKwIcon = 19;

const char* StrOr(uint32_t keyword) { return ArgGiven(keyword) ? ArgStr(keyword) : ""; }

void StoreAnswer(int64_t answer) {
  if (!ArgGiven(kKwAnswerInto)) return;
  const ArgVarRefRecord& ref = ArgRef(kKwAnswerInto);
  SetArrayElementInt(ref.var_id, ref.element, answer);
}

int32_t AskByInput() {
  InputDialogRequest request{StrOr(kKwCaption), StrOr(kKwText), StrOr(kKwInitial), 0};
  if (ArgGiven(kKwMaxBytes) && ArgInt(kKwMaxBytes) > 0) {
    request.max_bytes = ArgInt(kKwMaxBytes) > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ArgInt(kKwMaxBytes));
  }
  std::string typed;
  if (GetNoticeBackend()->input_dialog(&request, &typed) == -1) return -1;
  StoreAnswer(1);
  if (ArgGiven(kKwInputInto))
    StoreStringElement(ArgRef(kKwInputInto).var_id, ArgRef(kKwInputInto).element, typed.c_str());
  return 0;
}

}  // namespace

int32_t CmdMessageBox() {
  if (DecodeCommandArgs(kSlotMessageBox) != 0) return -1;
  RequestCursorShow();
  ApplyCursorRequest();
  if (ArgGiven(kKwInput)) return AskByInput();

  MessageBoxRequest request{StrOr(kKwCaption), StrOr(kKwText), BoxButtons::kOk, BoxIcon::kNone, 1};
  if (ArgGiven(kKwOkCancel)) request.buttons = BoxButtons::kOkCancel;
  if (ArgGiven(kKwYesNo)) request.buttons = BoxButtons::kYesNo;
  if (ArgGiven(kKwYesNoCancel)) request.buttons = BoxButtons::kYesNoCancel;
  if (ArgGiven(kKwDefault) && (ArgInt(kKwDefault) == 2 || ArgInt(kKwDefault) == 3)) {
    request.default_button = static_cast<uint8_t>(ArgInt(kKwDefault));
  }
  if (ArgGiven(kKwIcon) && ArgInt(kKwIcon) >= 1 && ArgInt(kKwIcon) <= 4) {
    request.icon = static_cast<BoxIcon>(ArgInt(kKwIcon));
  }
  const int32_t pressed = GetNoticeBackend()->message_box(&request);
  // Only the buttons the box has give an answer; anything else leaves the variable as it was.
  const int32_t buttons = request.buttons == BoxButtons::kOk ? 1 : request.buttons == BoxButtons::kYesNoCancel ? 3 : 2;
  if (pressed >= 1 && pressed <= buttons) StoreAnswer(pressed);
  return 0;
}
