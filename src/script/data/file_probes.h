// The four places where a named file can lie, asked in turn by the file reader and the media file
// locator. Each probe fills `source` (kind, type and position fields) when it finds the name.
#pragma once
#include <cstdint>

#include "script/data/named_file.h"

// The run-time lists in list order 0 to 3, each from its first entry, without regard to case.
// 4 when found (type from the entry), else 0.
int FindInRuntimeLists(FileSource* source, const char* name);
// The compiler's file list from its first record, without regard to case. 3 when found (type left
// as it is), else 0.
int FindInNameList(FileSource* source, const char* name);
// A regular file relative to the current folder, beneath the folders the engine reads from. 1 when
// it opens; with `detect_type` the type comes from the name's ending. Else 0.
int ProbeDiskFile(FileSource* source, const char* name, uint8_t detect_type);
// The pack index, by the CRC-32 of the lower-case name. 2 when found, 0 when not, -2 when a pack
// cannot be opened, -1 when a pack no longer holds the entry its index row names.
int FindInPackIndex(FileSource* source, const char* name);

// The type code of a name's ending: .bmp 1, .png 2, .jpg 3, .gif 4, .psd 7, .wav 5, .ogg 6, else 0.
uint8_t FileTypeFromName(const char* name);
