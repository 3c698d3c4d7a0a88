// Case and width conversions of Shift-JIS (code page 932) text by the code page's own rules: lead
// bytes are 0x81-0x9F and 0xE0-0xFC (half-width katakana are single bytes), the letters with a case
// are the ASCII and the full-width Latin letters, and the width pairs are the ASCII signs, letters and
// digits and the half-width katakana with their full-width forms.
#pragma once
#include <cstddef>
#include <cstdint>

bool IsCp932LeadByte(uint8_t b);

// Single characters: a double-byte character is passed as (lead << 8) | trail.
uint16_t Cp932FullWidthOf(uint8_t byte);  // 0: no full-width form
uint8_t Cp932HalfWidthOf(uint16_t code);  // 0: no single-byte form
uint16_t Cp932UpperOf(uint16_t c);        // unchanged when not a lower-case letter
uint16_t Cp932LowerOf(uint16_t c);

// In place; the length never changes. A lead byte before the NUL is left alone.
void Cp932UpperText(char* text);
void Cp932LowerText(char* text);
// Into `out`, which must hold 2 * strlen(text) + 1 bytes (ToFullWidth) or strlen(text) + 1 bytes
// (ToHalfWidth). Returns the length written, without the NUL.
size_t Cp932ToFullWidth(const char* text, char* out);
size_t Cp932ToHalfWidth(const char* text, char* out);
