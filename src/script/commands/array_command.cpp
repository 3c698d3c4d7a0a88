/*
 * Carries out one array-edit call in a fixed priority. After the arguments are decoded, number
 * conversion, extraction and character deletion exclude one another, in that order; without them,
 * the text conversions run first and the resize, insert and delete steps after them. The helpers
 * read the decoded arguments through ArrayEditRef, so decoding has to come first.
 */
#include "script/commands/array_command.h"

#include <charconv>
#include <cstring>

#include "script/commands/array_command_internal.h"
#include "script/errors/error_report.h"
#include "script/expr/number_text.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_slots.h"

namespace {

constexpr int32_t kErrSameKinds = 108200;
constexpr int32_t kErrNotNumber = 108210;
constexpr int32_t kErrNotString = 108220;

enum ArrayKeyword : uint32_t { kA = 0, kB = 1, kDeleteChars = 2, kExtract = 3, kConvertNumber = 6 };

// A missing record counts as kVarTypeNone, so callers can compare types without a null test.
int8_t TypeOf(uint32_t var_id) {
  const VarRecord* rec = GetVarRecord(var_id);
  return rec != nullptr ? rec->type : static_cast<int8_t>(kVarTypeNone);
}

// Keyword 6: A's element into B's element, from a number to its text or from a text to its number.
int ConvertNumber() {
  const ArgVarRefRecord a = ArrayEditRef(kA);
  const ArgVarRefRecord b = ArrayEditRef(kB);
  const int8_t ta = TypeOf(a.var_id);
  const int8_t tb = TypeOf(b.var_id);
  // Exactly one side may be a string: integer to float is refused just like string to string.
  if (ta == tb || (ta != kVarTypeString && tb != kVarTypeString)) return RaiseScriptError(kErrSameKinds, 1);
  char text[400];  // "%f" of the largest double needs 316
  if (ta == kVarTypeInt) {
    // std::to_chars writes no terminator, so one byte is held back for it.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, GetIntegerElement(a.var_id, a.element));
    *r.ptr = '\0';
    StoreStringElement(b.var_id, b.element, text);
  } else if (ta == kVarTypeFloat) {
    // Six decimals are fixed: 1.5 is stored as "1.500000".
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text - 1, GetFloatElement(a.var_id, a.element), std::chars_format::fixed, 6);
    *r.ptr = '\0';
    StoreStringElement(b.var_id, b.element, text);
  } else if (ta == kVarTypeString) {
    int64_t i = 0;
    double f = 0.0;
    // Kind 1 stores the float, -2 raises 108210, and -1 ends the command without raising anything
    // here.
    const int kind = ParseNumberText(ArrayEditText(a), &i, &f);
    if (kind == -1) return -1;
    if (kind == -2) return RaiseScriptError(kErrNotNumber, 1);
    if (kind == 1) {
      SetArrayElementFloat(b.var_id, b.element, f);
    } else {
      SetArrayElementInt(b.var_id, b.element, i);
    }
  }
  return 0;
}

}  // namespace

const char* ArrayEditText(const ArgVarRefRecord& ref) {
  const char* text = GetStringElement(ref.var_id, ref.element);
  return text != nullptr ? text : "";
}

int ArrayEditNeedStrings() {
  if (TypeOf(ArrayEditRef(kA).var_id) != kVarTypeString) return RaiseScriptError(kErrNotString, 1);
  // B is tested only when given, because extraction and deletion write back to A without it.
  if (ArgGiven(kB) && TypeOf(ArgVarRef(kB).var_id) != kVarTypeString) return RaiseScriptError(kErrNotString, 1);
  return 0;
}

int64_t SjisCharCount(const char* text) {
  int64_t n = 0;
  // Testing p[1] stops a lead byte just before the NUL from stepping over the terminator; it
  // counts as one character.
  for (const char* p = text; *p != '\0'; ++n) { p += LeadByteTable[static_cast<uint8_t>(*p)] && p[1] != '\0' ? 2 : 1; }
  return n;
}

int32_t CmdArrayEdit() {
  if (DecodeCommandArgs(kSlotArrayEdit) != 0) return -1;
  if (ArgGiven(kConvertNumber)) return ConvertNumber();
  if (ArgGiven(kExtract)) return ArrayEditExtract();
  if (ArgGiven(kDeleteChars)) return ArrayEditDeleteChars();
  if (ArrayEditConvertText() != 0) return -1;
  return ArrayEditElements();
}
