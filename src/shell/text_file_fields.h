// Comma-separated Shift-JIS text as the text-file commands read it.
//
// Lines end at CR LF, a lone CR or a lone LF and count from 1. Fields are separated by commas outside
// double and single quotes; each quote character toggles its own state and stays in the field. A
// line end ends the line even inside quotes and clears the double-quote state; the single-quote state
// carries into the next line. Two-byte characters are stepped over whole (a lead byte at the very end
// is one byte), so the walkers never read past the text.
#pragma once
#include <cstddef>
#include <cstdint>

// Longest field text handed to a sink (longer ones are cut at a character boundary).
constexpr size_t kFieldTextMax = 4095;

struct FieldSink {
  // One stored field of line `line`; `text` is not NUL-terminated.
  void (*store)(void* ctx, const char* text, size_t length);
  void* ctx;
};

// The fields the read command stores, in order, for line `selected` (0 or below: every line). The
// text is read as if it ended with one more line end: a line with commas gives each field, a line of
// nothing but spaces, tabs and quotes gives one empty text, a line with content but no comma gives
// nothing, and the empty line after the last line end gives one empty text.
void WalkTextFields(const char* text, size_t size, int64_t selected, FieldSink sink);

// The field count of line `selected` (0 or below: of every line): each comma outside quotes, and
// each line end or the end of the text after a line that is not empty. A line is empty until a
// character other than a space, tab or quote, or a comma, is met.
int64_t CountTextFields(const char* text, size_t size, int64_t selected);
// The number of line ends plus 1.
int64_t CountTextLines(const char* text, size_t size);
