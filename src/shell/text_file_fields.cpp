#include "shell/text_file_fields.h"

#include "script/object_tree.h"

namespace {

// Walks the text, calling the visitor's hooks. A line end is reported once per CR LF, lone CR or
// lone LF.
struct Walk {
  const char* text;
  size_t size;
  size_t pos = 0;
  bool double_quote = false;
  bool single_quote = false;

  // The next character's kind: its byte and width. Line ends come back as '\n' with the width of
  // the CR LF pair when there is one.
  uint8_t Next(size_t* width) const {
    const uint8_t c = static_cast<uint8_t>(text[pos]);
    if (c == '\r') {
      *width = pos + 1 < size && text[pos + 1] == '\n' ? 2 : 1;
      return '\n';
    }
    *width = LeadByteTable[c] && pos + 1 < size ? 2 : 1;
    return c;
  }
  bool OutsideQuotes() const { return !double_quote && !single_quote; }
  // Quote characters toggle their state.
  void Quote(uint8_t c) {
    if (c == '"') double_quote = !double_quote;
    if (c == '\'') single_quote = !single_quote;
  }
};

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsQuote(uint8_t c) { return c == '"' || c == '\''; }

void Store(FieldSink sink, const char* text, size_t length) {
  if (length > kFieldTextMax) {
    size_t fit = 0;
    while (fit < kFieldTextMax) {
      const size_t step = LeadByteTable[static_cast<uint8_t>(text[fit])] ? 2 : 1;
      if (fit + step > kFieldTextMax) break;
      fit += step;
    }
    length = fit;
  }
  sink.store(sink.ctx, text, length);
}

}  // namespace

void WalkTextFields(const char* text, size_t size, int64_t selected, FieldSink sink) {
  Walk w{text, size};
  int64_t line = 1;
  size_t field_start = 0;
  bool leading = true;     // still before the field's first character other than a blank
  bool has_comma = false;  // the line held a comma outside quotes
  bool content = false;    // the line held a character other than a blank or a quote
  auto selected_line = [&] { return selected <= 0 || selected == line; };
  auto line_end = [&](size_t at, size_t next) {
    if (selected_line()) {
      if (has_comma) {
        Store(sink, text + field_start, at - field_start);
      } else if (!content) {
        Store(sink, text, 0);
      }
    }
    ++line;
    w.double_quote = false;
    field_start = next;
    leading = true;
    has_comma = false;
    content = false;
  };
  while (w.pos < size) {
    size_t width = 1;
    const uint8_t c = w.Next(&width);
    if (c == '\n') {
      line_end(w.pos, w.pos + width);
    } else if (c == ',' && width == 1 && w.OutsideQuotes()) {
      if (selected_line()) Store(sink, text + field_start, w.pos - field_start);
      has_comma = true;
      field_start = w.pos + 1;
      leading = true;
    } else if (IsBlank(c) && width == 1) {
      if (leading) field_start = w.pos + 1;
    } else {
      if (width == 1 && IsQuote(c)) {
        w.Quote(c);
      } else {
        content = true;
      }
      leading = false;
    }
    w.pos += width;
  }
  // The line end the read command appends, then the empty line after it.
  line_end(size, size);
  if (selected_line()) Store(sink, text, 0);
}

int64_t CountTextFields(const char* text, size_t size, int64_t selected) {
  Walk w{text, size};
  int64_t line = 1, count = 0;
  bool filled = false;
  auto selected_line = [&] { return selected <= 0 || selected == line; };
  while (w.pos < size) {
    size_t width = 1;
    const uint8_t c = w.Next(&width);
    if (c == '\n') {
      if (filled && selected_line()) ++count;
      ++line;
      w.double_quote = false;
      filled = false;
    } else if (c == ',' && width == 1 && w.OutsideQuotes()) {
      if (selected_line()) ++count;
      filled = true;
    } else if (width == 1 && IsQuote(c)) {
      w.Quote(c);
    } else if (!(width == 1 && IsBlank(c))) {
      filled = true;
    }
    w.pos += width;
  }
  if (filled && selected_line()) ++count;
  return count;
}

int64_t CountTextLines(const char* text, size_t size) {
  Walk w{text, size};
  int64_t ends = 0;
  while (w.pos < size) {
    size_t width = 1;
    if (w.Next(&width) == '\n') ++ends;
    w.pos += width;
  }
  return ends + 1;
}
