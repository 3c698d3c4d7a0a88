// Save-data files ("savech\<name>.sd"): up to 1024 numbered entries, each a script variable (one
// element or the whole variable) or a CG, compressed with zlib. Entries are staged one by one, then
// written into a file together, merged with the entries already there.
//
// File layout, little-endian: "KXSD", version 0xC0, entry count, slot count 1024, 1024 entry offsets
// (0 = no entry), then the entry records: entry number, kind (0 variable, 1 CG), the bytes 1, 0, 0,
// compressed size C, payload size R, C bytes of compress2 output.
#pragma once
#include <cstddef>
#include <cstdint>

#include "script/data/save_cg_service.h"
#include "script/object_tree.h"

constexpr uint32_t kSaveVersion = 0xC0;
constexpr uint32_t kSaveSlots = 1024;
constexpr uint32_t kSaveHeaderSize = 16 + 4 * kSaveSlots;  // 4112: where the first record starts
constexpr uint32_t kSaveRecordHeaderSize = 16;             // entry number, kind, 1, 0, 0, C, R
constexpr uint32_t kSaveStagedHeaderSize = 12;             // the record without its entry number
constexpr size_t kSaveNameMax = 32;                        // bytes of a save name, ".sd" not counted
constexpr uint32_t kSaveMaxValueBytes = 40000000;          // values of one variable entry
inline constexpr char kSaveMagic[4] = {'K', 'X', 'S', 'D'};
inline constexpr char SaveFolderName[] = "savech\\";

enum SaveEntryKind : uint8_t { kSaveEntryVariable = 0, kSaveEntryCg = 1 };

// One staging buffer per entry number (index k - 1): the record without its entry number.
struct SerialBuffer {
  uint8_t* data;
  uint32_t size;  // 0: nothing staged
};
extern SerialBuffer SerialBufferTable[kSaveSlots];

// -1 frees every staging buffer; k (1..1024) frees that one.
void FreeSerialBuffers(int32_t k);

// Size of the staged record of a variable entry (whole variable or one element) or of a CG entry,
// plus 12. 0 when the payload would not fit the format's 32-bit sizes.
uint64_t SerialisedSizeOfVariable(uint32_t var_id, uint8_t kind, int64_t element, uint8_t whole, const CgRecord* cg);
// Builds the payload and stages it compressed as entry k. 0; -1 after a reported failure (nothing
// staged).
int CompressSaveEntry(uint32_t k, uint8_t kind, uint32_t var_id, int64_t element, uint8_t whole, const CgRecord* cg);

// Turns a script's save name into the file name in place (`name` holds at least kSaveNameMax + 4
// bytes): ASCII letters lower-cased and '/' turned into '\' outside two-byte characters, ".sd"
// appended unless present. 0; -1 after 102160 (longer than 32 bytes) or 102150 (a separator, also
// one that only shows once the name is decoded for the host) with `command` and the name.
int PrepareSaveFileName(char* name, const char* command);

// The staged entries merged into the save file at `engine_path` ("savech\<name>.sd"), written safely:
// a temporary file beside it is written, flushed and synced, then renamed over the old file. The
// old file is never truncated or changed in place. 0; -1 after a reported error (the staged entries
// stay staged, the old file is untouched).
int WriteStagedEntries(const char* engine_path, const char* command, const char* display_name);

// Called after the temporary file is complete and synced, just before it replaces the old file
// (tests stop the writer there).
extern void (*SaveBeforeReplaceHook)();

// Finds the CG that a save or load names: resolved against the current CG folder, the leaf among
// its folder's children. Null after 100230 (missing folder) or 101250 (no such CG) with `command`.
ObjectTreeNode* FindSaveCgNode(const char* path, const char* command);

int32_t CmdSaveDataSave();     // slot 69
int32_t CmdSaveBuffersFree();  // slot 70

// Frees every staging buffer and clears the hook (tests).
void ResetSaveData();
