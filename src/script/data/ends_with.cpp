/*
 * Compares only the last bytes of the text, so an empty suffix matches any non-null text.
 */
#include "script/data/ends_with.h"

#include <strings.h>

#include <cstring>

uint8_t EndsWith(const char* text, const char* suffix) {
  if (!text || !suffix) return 0;
  const size_t n = std::strlen(text), m = std::strlen(suffix);
  if (n < m) return 0;
  return strncasecmp(text + n - m, suffix, m) == 0 ? 1 : 0;
}
