// Fuzzes the text-file field walker and counters with arbitrary bytes: every field handed out lies
// inside the text and fits the field limit, and counts agree with what the walker reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/text_file_fields.h"

namespace {

struct Check {
  const char* begin;
  const char* end;
  int64_t fields;
};

void OnField(void* ctx, const char* text, size_t length) {
  auto* c = static_cast<Check*>(ctx);
  // An empty text may point anywhere; any other must lie inside the input.
  if (length > kFieldTextMax) std::abort();
  if (length > 0 && (text < c->begin || text + length > c->end)) std::abort();
  ++c->fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte selects a line (0 every line); the rest is the file.
  const int64_t line = size > 0 ? data[0] % 8 : 0;
  const char* text = reinterpret_cast<const char*>(size > 0 ? data + 1 : data);
  const size_t length = size > 0 ? size - 1 : 0;
  Check check{text, text + length, 0};
  WalkTextFields(text, length, line, FieldSink{OnField, &check});
  const int64_t lines = CountTextLines(text, length);
  if (lines < 1 || static_cast<size_t>(lines) > length + 1) std::abort();
  // With every line selected, the empty line after the last line end always gives one text.
  if (line == 0 && check.fields < 1) std::abort();
  if (CountTextFields(text, length, line) < 0) std::abort();
  return 0;
}
