// Command schema rows of the shell's host-service commands: clipboard, text files, the message box,
// the file command and the file query.
#pragma once
#include <cstdint>
#include <vector>

#include "support/writer/command_schema.h"

namespace kxw {

namespace cmd {
inline constexpr uint8_t kClipboardSet = 5;
inline constexpr uint8_t kClipboardGet = 6;
inline constexpr uint8_t kTextFileRead = 7;
inline constexpr uint8_t kTextFileCount = 8;
inline constexpr uint8_t kMessageBox = 10;
inline constexpr uint8_t kFile = 15;
inline constexpr uint8_t kFileQuery = 16;
}  // namespace cmd

// Keyword ids of the host-service commands.
namespace kw {
// Clipboard set and get: the switch, then the text (set) or the result element (get).
inline constexpr uint8_t kClipSwitch = 0, kClipText = 1;
// Text file read and count.
inline constexpr uint8_t kTextFile = 0, kTextLine = 1, kTextArray = 2, kTextCountInto = 3;
// Message box and input dialog.
inline constexpr uint8_t kBoxCaption = 0, kBoxText = 1, kBoxInitial = 9, kBoxInputInto = 10, kBoxAnswerInto = 11,
                         kBoxOkCancel = 13, kBoxYesNo = 14, kBoxYesNoCancel = 15, kBoxInput = 16, kBoxMaxBytes = 17,
                         kBoxDefault = 18, kBoxIcon = 19;
// File command.
inline constexpr uint8_t kFileA = 0, kFileB = 1, kFileFolder = 2, kFileMakeFolder = 3, kFileCopy = 4, kFileDelete = 5,
                         kFileOpen = 6, kFileOpenWait = 7, kFileParams = 8, kFileQuality = 9, kFileCg = 10,
                         kFileBmp = 11, kFilePng = 12, kFileJpeg = 13, kFileImageList = 14, kFileSoundList = 15;
// File query.
inline constexpr uint8_t kQueryFolder = 0, kQueryFile = 1, kQueryImage = 2, kQuerySound = 3, kQueryExists = 4,
                         kQuerySize = 5, kQueryProgram = 6, kQueryInto = 7;
}  // namespace kw

// Sets the names and keywords of the host-service command slots in `schema` (100 entries).
void AddHostCommands(std::vector<CommandSpec>* schema);

}  // namespace kxw
