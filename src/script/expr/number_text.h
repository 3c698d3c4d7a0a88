// Reading a number from a text, shared by the evaluator's text-to-number instruction and the
// array-edit command. Without the locale.
#pragma once
#include <cstdint>

// The number that a text spells: "0x" and 1 to 16 hexadecimal digits (the bit pattern is the value),
// or only the characters 0-9, '.' and '-' (a '.' makes it a double read from its leading decimal part,
// else the leading optional minus and digits as an integer, wrapping). 0 an integer in *i; 1 a double
// in *f; -1 a hexadecimal text without digits or with more than 16 (no report); -2 a character
// outside the set.
int ParseNumberText(const char* text, int64_t* i, double* f);
