// The text functions of the array-edit command: extraction and deletion by characters, and the
// case and width conversions.
#include <cstdlib>
#include <cstring>

#include "script/commands/array_command.h"
#include "script/commands/array_command_internal.h"
#include "script/commands/sjis_tables.h"
#include "script/data/named_file.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vars/variables.h"

namespace {

constexpr int32_t kErrNoMemory = 100010;

enum TextKeyword : uint32_t {
  kA = 0,
  kB = 1,
  kStart = 4,
  kCount = 5,
  kAsciiUpper = 7,
  kCp932Upper = 8,
  kAsciiLower = 9,
  kCp932Lower = 10,
  kFullWidth = 11,
  kHalfWidth = 12,
};

size_t CharLength(const char* p) { return LeadByteTable[static_cast<uint8_t>(*p)] && p[1] != '\0' ? 2 : 1; }

// Where the characters of (start, count) lie in `text`: skips start - 1 characters, then covers up
// to count. 0, or the error code for a start beyond the text or a text that ends before the count.
int32_t CharRange(const char* text, int64_t start, int64_t count, int32_t start_error, int32_t count_error,
                  size_t* from, size_t* to) {
  const char* p = text;
  for (int64_t i = 1; i < start; ++i) {
    if (*p == '\0') return start_error;
    p += CharLength(p);
    if (*p == '\0') return start_error;
  }
  *from = static_cast<size_t>(p - text);
  for (int64_t i = 0; i < count; ++i) {
    if (*p == '\0') return count_error;
    p += CharLength(p);
  }
  *to = static_cast<size_t>(p - text);
  return 0;
}

// Stores `length` bytes into B's element, or into A's when keyword 1 is absent.
int StoreResult(const char* text, size_t length) {
  const ArgVarRefRecord dest = ArrayEditRef(ArgGiven(kB) ? kB : kA);
  StoreStringValue(dest.var_id, dest.element, text, static_cast<uint32_t>(length));
  return 0;
}

int CutOrKeep(bool keep, int32_t start_error, int32_t count_error) {
  if (ArrayEditNeedStrings() != 0) return -1;
  const char* text = ArrayEditText(ArrayEditRef(kA));
  const int64_t start = ArgGiven(kStart) ? ArgIntValue(kStart) : 0;
  const int64_t count = ArgGiven(kCount) ? ArgIntValue(kCount) : 0;
  size_t from = 0;
  size_t to = 0;
  if (const int32_t e = CharRange(text, start, count, start_error, count_error, &from, &to); e != 0) {
    return RaiseScriptError(e, 1);
  }
  const size_t length = std::strlen(text);
  char* result = static_cast<char*>(std::malloc(length + 1));
  if (result == nullptr) return RaiseScriptError(kErrNoMemory, 1);
  size_t n;
  if (keep) {
    n = to - from;
    std::memcpy(result, text + from, n);
  } else {
    std::memcpy(result, text, from);
    std::memcpy(result + from, text + to, length - to);
    n = length - (to - from);
  }
  StoreResult(result, n);
  std::free(result);
  return 0;
}

// One conversion of A's text into B's element.
int ConvertInto(uint32_t keyword) {
  if (ArrayEditNeedStrings() != 0) return -1;
  const char* text = ArrayEditText(ArrayEditRef(kA));
  const size_t length = std::strlen(text);
  // The full-width form of a text is at most twice as long; it is stored whole, up to the element
  // writer's limit.
  char* out = static_cast<char*>(std::malloc(2 * length + 1));
  if (out == nullptr) return RaiseScriptError(kErrNoMemory, 1);
  size_t n = length;
  switch (keyword) {
    case kFullWidth: n = Cp932ToFullWidth(text, out); break;
    case kHalfWidth: n = Cp932ToHalfWidth(text, out); break;
    default:
      std::memcpy(out, text, length + 1);
      if (keyword == kAsciiUpper) ToUpperSjis(out);
      if (keyword == kAsciiLower) ToLowerSjis(out);
      if (keyword == kCp932Upper) Cp932UpperText(out);
      if (keyword == kCp932Lower) Cp932LowerText(out);
      break;
  }
  const ArgVarRefRecord b = ArrayEditRef(kB);
  StoreStringValue(b.var_id, b.element, out, static_cast<uint32_t>(n));
  std::free(out);
  return 0;
}

}  // namespace

int ArrayEditExtract() { return CutOrKeep(true, 120010, 120020); }

int ArrayEditDeleteChars() { return CutOrKeep(false, 120110, 120120); }

int ArrayEditConvertText() {
  constexpr uint32_t kOrder[] = {kFullWidth, kHalfWidth, kAsciiUpper, kCp932Upper, kAsciiLower, kCp932Lower};
  for (uint32_t k : kOrder) {
    if (ArgGiven(k) && ConvertInto(k) != 0) return -1;
  }
  return 0;
}
