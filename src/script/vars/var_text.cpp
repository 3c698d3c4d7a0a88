// Shift-JIS helpers of the variables: bounded text lengths and upper-casing.
#include "script/object_tree.h"
#include "script/vars/variables.h"

// Walks text by whole characters, using the lead-byte table, so that cutting and upper-casing
// leave two-byte characters intact; with a limit of 2, one ASCII letter followed by a two-byte
// character is cut to 1 byte.
uint32_t SjisFitLength(const char* text, uint32_t length, uint32_t limit) {
  if (length <= limit) return length;
  uint32_t i = 0;
  while (i < limit) {
    const uint32_t step = LeadByteTable[static_cast<uint8_t>(text[i])] ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

void ToUpperSjis(char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    const uint8_t c = static_cast<uint8_t>(*p);
    // A trail byte can have the value of an ASCII letter, so it is skipped together with its lead
    // byte.
    if (LeadByteTable[c]) {
      if (p[1] == '\0') break;
      ++p;
    } else if (c >= 'a' && c <= 'z') {
      *p = static_cast<char>(c - 'a' + 'A');
    }
  }
}
