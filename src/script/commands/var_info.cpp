/*
 * Answers one question about a variable and stores the answer as an integer in a variable element.
 * CmdVarInfo decodes the arguments first, because the later keyword tests and values depend on
 * them. Answer then takes the first result keyword given, in a fixed order, and leaves array
 * searches to Search. When Answer fails, the destination stays unwritten.
 */
#include "script/commands/var_info.h"

#include <cstring>

#include "script/commands/array_command.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"

namespace {

constexpr int32_t kErrEmptyText = 101450;
constexpr int32_t kErrNotString = 108220;

// Positions of the command's keywords. The eight dimension keywords must stay consecutive, because
// Answer turns them into an index by subtraction.
enum InfoKeyword : uint32_t {
  kExamined = 0,
  kDest = 1,
  kType = 2,
  kFirstCharSize = 3,
  kDimCount = 4,
  kDim1 = 5,
  kDim8 = 12,
  kCharCount = 13,
  kSearch = 14,
  kIntNeedle = 15,
  kFloatNeedle = 16,
  kTextNeedle = 17,
  kSearchStart = 18,
};

ArgVarRefRecord RefOf(uint32_t keyword) { return ArgGiven(keyword) ? ArgVarRef(keyword) : ArgVarRefRecord{0, 0, 0}; }

// The first element from `start` equal to the needle, or -1.
int64_t Search(const VarRecord* rec, uint32_t var_id) {
  // The scan covers the first dimension, capped by the elements present: dims[0] of 10 with 4
  // elements searches indices 0 to 3.
  const int64_t n = rec->dims[0] < static_cast<uint64_t>(rec->element_count) ? rec->dims[0] : rec->element_count;
  const int64_t start = ArgGiven(kSearchStart) ? ArgIntValue(kSearchStart) : 0;
  if (start < 0) return -1;
  if (rec->type == kVarTypeInt) {
    const int64_t needle = ArgGiven(kIntNeedle) ? ArgIntValue(kIntNeedle) : 0;
    for (int64_t i = start; i < n; ++i) {
      if (GetIntegerElement(var_id, i) == needle) return i;
    }
  } else if (rec->type == kVarTypeFloat) {
    const double needle = ArgGiven(kFloatNeedle) ? static_cast<double>(ArgIntValue(kFloatNeedle)) : 0.0;
    for (int64_t i = start; i < n; ++i) {
      if (GetFloatElement(var_id, i) == needle) return i;
    }
  } else if (rec->type == kVarTypeString) {
    const char* needle = ArgGiven(kTextNeedle) ? ArgStrValue(kTextNeedle) : "";
    for (int64_t i = start; i < n; ++i) {
      const char* text = GetStringElement(var_id, i);
      // A null element matches nothing, not even an empty needle.
      if (text != nullptr && std::strcmp(text, needle) == 0) return i;
    }
  } else {
    // Other types answer 0, not the -1 of a search without a match.
    return 0;
  }
  return -1;
}

// The answer of the first result keyword given; false when none is.
bool Answer(int64_t* out) {
  const ArgVarRefRecord x = RefOf(kExamined);
  const VarRecord* rec = GetVarRecord(x.var_id);
  // A missing record counts as type none, so the string checks below also keep text from being
  // read for it.
  const int8_t type = rec != nullptr ? rec->type : static_cast<int8_t>(kVarTypeNone);
  if (ArgGiven(kType)) {
    *out = type;
    return true;
  }
  if (ArgGiven(kFirstCharSize)) {
    if (type != kVarTypeString) {
      *out = RaiseScriptError(kErrNotString, 1);
      return false;
    }
    const char* text = GetStringElement(x.var_id, x.element);
    if (text == nullptr || text[0] == '\0') {
      RaiseScriptErrorF(kErrEmptyText, 1, CommandName(kSlotVarInfo), KeywordName(kSlotVarInfo, kFirstCharSize));
      *out = -1;
      return false;
    }
    *out = LeadByteTable[static_cast<uint8_t>(text[0])] ? 2 : 1;
    return true;
  }
  if (ArgGiven(kDimCount)) {
    *out = rec != nullptr ? rec->dim_count : 0;
    return true;
  }
  for (uint32_t k = kDim1; k <= kDim8; ++k) {
    if (ArgGiven(k)) {
      // With two dimensions, keyword 7 gives d = 2, which is not below dim_count, and the answer
      // is 0.
      const int d = static_cast<int>(k - kDim1);
      *out = rec != nullptr && d < rec->dim_count ? rec->dims[d] : 0;
      return true;
    }
  }
  if (ArgGiven(kCharCount)) {
    if (type != kVarTypeString) {
      *out = RaiseScriptError(kErrNotString, 1);
      return false;
    }
    // A null text counts as empty here, whereas the first-character question raises an error for
    // it.
    const char* text = GetStringElement(x.var_id, x.element);
    *out = SjisCharCount(text != nullptr ? text : "");
    return true;
  }
  if (ArgGiven(kSearch)) {
    *out = rec != nullptr ? Search(rec, x.var_id) : 0;
    return true;
  }
  *out = 0;
  return false;
}

}  // namespace

int32_t CmdVarInfo() {
  if (DecodeCommandArgs(kSlotVarInfo) != 0) return -1;
  int64_t value = 0;
  // The sign separates the failures: a negative value returns -1, while a call without a result
  // keyword leaves 0 and returns 0.
  if (!Answer(&value)) return value < 0 ? -1 : 0;
  const ArgVarRefRecord dest = RefOf(kDest);
  SetArrayElementInt(dest.var_id, dest.element, value);
  return 0;
}
