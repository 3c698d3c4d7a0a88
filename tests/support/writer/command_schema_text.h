// Command schema rows of the text-style and message text commands, and the literal-text argument of
// the text append command.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "support/writer/command_schema.h"
#include "support/writer/script_writer.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kFontSet = 21;
inline constexpr uint8_t kFontGetInfo = 22;
inline constexpr uint8_t kTextEnd = 64;
inline constexpr uint8_t kMessageWindow = 80;
inline constexpr uint8_t kMessageWindowGetInfo = 81;
inline constexpr uint8_t kPrintValue = 86;
inline constexpr uint8_t kTextAppend = 91;
}  // namespace cmd

namespace kw {
// Text style set.
inline constexpr uint8_t kFontSlot = 0, kFontFace = 1, kFontFaceName = 2, kFontAntialias = 3, kFontColour = 4,
                         kFontColour2 = 5, kFontBoxMode = 6, kFontSize = 7, kFontLineAdvance = 8, kFontBold = 9;
// Text style information.
inline constexpr uint8_t kFontInfoFace = 0, kFontInfoName = 1, kFontInfoAntialias = 2, kFontInfoColour = 3,
                         kFontInfoColour2 = 4, kFontInfoBoxMode = 5, kFontInfoSize = 6, kFontInfoLineAdvance = 7,
                         kFontInfoBold = 8, kFontInfoCount = 9, kFontInfoZero = 10, kFontInfoScript = 11,
                         kFontInfoCharWidth = 12, kFontInfoCharHeight = 13, kFontInfoText = 15, kFontInfoVar = 16;
// Message window.
inline constexpr uint8_t kMsgLayer = 0, kMsgDisplay = 1, kMsgAdvanceKey1 = 2, kMsgSkipKey1 = 6, kMsgDelay = 10,
                         kMsgNewLine = 11, kMsgPageClear = 12, kMsgNewLineLower = 13, kMsgPageClearLower = 14,
                         kMsgClickWait = 15, kMsgClearNow = 16, kMsgEndNewLine = 17, kMsgEndPageClear = 18,
                         kMsgEndClickWait = 19;
// Message window information: the query keywords 1..7 and the result variable.
inline constexpr uint8_t kMsgInfoDisplay = 1, kMsgInfoPenX = 2, kMsgInfoPenY = 3, kMsgInfoClickWait = 4,
                         kMsgInfoEndNewLine = 5, kMsgInfoEndPageClear = 6, kMsgInfoEndClickWait = 7, kMsgInfoVar = 8;
}  // namespace kw

// Sets the names and keywords of the text command slots in `schema` (100 entries).
void AddTextCommands(std::vector<CommandSpec>* schema);

// The text append command's literal: the bytes themselves as the raw argument.
ArgSpec TextArg(std::string_view bytes);

}  // namespace kxw
