// The array-edit command (command table slot 84): cutting and deleting characters of a text, case
// and width conversions, conversion between numbers and texts, and resizing, inserting into and
// deleting from one-dimensional arrays.
#pragma once
#include <cstdint>

int32_t CmdArrayEdit();

// The number that a text spells, by the rules of the evaluator's text-to-number instruction:
// "0x" and 1 to 16 hexadecimal digits (the bit pattern is the value), or only the characters 0-9,
// '.' and '-' (a '.' makes it a double read from its leading decimal part, else the leading
// optional minus and digits as an integer, wrapping). 0 an integer in *i; 1 a double in *f; -1 a
// hexadecimal text without digits or with more than 16 (no report); -2 a character outside the set.
int ParseNumberText(const char* text, int64_t* i, double* f);

// Characters of a Shift-JIS text (a lead byte and the byte after it count once).
int64_t SjisCharCount(const char* text);
