// The array-edit command (command table slot 84): cutting and deleting characters of a text, case
// and width conversions, conversion between numbers and texts, and resizing, inserting into and
// deleting from one-dimensional arrays.
#pragma once
#include <cstdint>

int32_t CmdArrayEdit();

// Characters of a Shift-JIS text (a lead byte and the byte after it count once).
int64_t SjisCharCount(const char* text);
