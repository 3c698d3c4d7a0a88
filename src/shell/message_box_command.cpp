/*
 * Asks the player through the notice backend, either with a message box or with a text input. The
 * cursor is brought back before either one opens. Input and box share the caption, text and answer
 * variable, and when kKwInput is given the button keywords are not looked at.
 */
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

const char* StrOr(uint32_t keyword) { return ArgGiven(keyword) ? ArgStrValue(keyword) : ""; }

void StoreAnswer(int64_t answer) {
  if (!ArgGiven(kKwAnswerInto)) return;
  const ArgVarRefRecord& ref = ArgVarRef(kKwAnswerInto);
  SetArrayElementInt(ref.var_id, ref.element, answer);
}

int32_t AskByInput() {
  InputDialogRequest request{StrOr(kKwCaption), StrOr(kKwText), StrOr(kKwInitial), 0};
  // A limit of 0 or less counts as not given and leaves max_bytes at 0; a larger one is capped at
  // INT32_MAX, so the cast cannot wrap it.
  if (ArgGiven(kKwMaxBytes) && ArgIntValue(kKwMaxBytes) > 0) {
    request.max_bytes =
        ArgIntValue(kKwMaxBytes) > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ArgIntValue(kKwMaxBytes));
  }
  std::string typed;
  // On -1 the command fails before either variable is written.
  if (GetNoticeBackend()->input_dialog(&request, &typed) == -1) return -1;
  // The answer goes in before the typed text, so if both keywords name the same variable, the text
  // is stored last.
  StoreAnswer(1);
  if (ArgGiven(kKwInputInto))
    StoreStringElement(ArgVarRef(kKwInputInto).var_id, ArgVarRef(kKwInputInto).element, typed.c_str());
  return 0;
}

}  // namespace

int32_t CmdMessageBox() {
  if (DecodeCommandArgs(kSlotMessageBox) != 0) return -1;
  RequestCursorShow();
  ApplyCursorRequest();
  if (ArgGiven(kKwInput)) return AskByInput();

  MessageBoxRequest request{StrOr(kKwCaption), StrOr(kKwText), BoxButtons::kOk, BoxIcon::kNone, 1};
  // Later tests override earlier ones: with kKwOkCancel and kKwYesNoCancel both given, the box
  // gets three buttons.
  if (ArgGiven(kKwOkCancel)) request.buttons = BoxButtons::kOkCancel;
  if (ArgGiven(kKwYesNo)) request.buttons = BoxButtons::kYesNo;
  if (ArgGiven(kKwYesNoCancel)) request.buttons = BoxButtons::kYesNoCancel;
  if (ArgGiven(kKwDefault) && (ArgIntValue(kKwDefault) == 2 || ArgIntValue(kKwDefault) == 3)) {
    request.default_button = static_cast<uint8_t>(ArgIntValue(kKwDefault));
  }
  // The range check keeps the cast within icon values 1 to 4; anything else leaves the box without
  // an icon.
  if (ArgGiven(kKwIcon) && ArgIntValue(kKwIcon) >= 1 && ArgIntValue(kKwIcon) <= 4) {
    request.icon = static_cast<BoxIcon>(ArgIntValue(kKwIcon));
  }
  const int32_t pressed = GetNoticeBackend()->message_box(&request);
  // Only the buttons the box has give an answer; anything else leaves the variable as it was.
  const int32_t buttons = request.buttons == BoxButtons::kOk ? 1 : request.buttons == BoxButtons::kYesNoCancel ? 3 : 2;
  if (pressed >= 1 && pressed <= buttons) StoreAnswer(pressed);
  return 0;
}
