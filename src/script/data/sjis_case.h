// Case-insensitive handling of Shift-JIS file names: only ASCII letters have a case, and the second
// byte of a two-byte character is never a letter (0x41 there is not 'A').
#pragma once
#include <cstddef>
#include <string>

// ToLowerSjis (named_file.h) on a copy.
std::string LowerSjis(const char* text, size_t length);
// True when both names are equal once ASCII letters outside two-byte characters are lower-cased.
bool SjisEqualNoCase(const char* a, size_t a_length, const char* b, size_t b_length);
