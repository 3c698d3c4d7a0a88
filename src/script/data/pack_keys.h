// The two scrambling tables that start-up builds before any pack or script is read.
#pragma once
#include <cstdint>

// Maps a pack directory's coded name length: the length is PackNameLengthMap[255 - coded byte].
extern uint8_t PackNameLengthMap[256];
// Descrambles the sections of compiled scripts; most significant byte first.
extern uint8_t ScriptSectionKey[4];

// Builds both tables from the values shared with the packer and the compiler. Returns 0.
int InitPackNameTableAndKey();
