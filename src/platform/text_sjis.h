// Conversion between the engine's Shift-JIS (code page 932) text and UTF-8 at the OS boundary.
#pragma once
#include <string>
#include <string_view>

// CP932 to UTF-8. Unmappable characters become '?'; a trailing lone lead byte is dropped.
std::string Cp932ToUtf8(std::string_view sjis);
// UTF-8 to CP932. Unmappable characters become '?'.
std::string Utf8ToCp932(std::string_view utf8);
