// Loading one entry of a save-data file back into a variable or a CG. Everything read from the file
// is checked before anything is changed: a damaged file leaves the variables and the CG tree as they
// were.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

// Random access to the file's bytes (a file, or memory in tests and fuzzing).
struct SaveInput {
  uint64_t size;
  // true when all `n` bytes at `offset` were read.
  bool (*read_at)(void* ctx, uint64_t offset, void* out, uint32_t n);
  void* ctx;
};
SaveInput SaveInputFromMemory(const uint8_t* data, uint64_t size);

// Largest payload of an entry that the loader accepts: a CG of the largest size.
constexpr uint64_t kSaveMaxPayload = 8 + 1520 + 8192ull * 4 * 8192;

struct SaveEntryData {
  uint8_t kind;      // 0 variable, 1 CG
  uint8_t* payload;  // malloc'ed, `size` bytes; owned by the caller
  uint32_t size;
};

// Reads and inflates entry k (1..1024). 0 read; 1 the entry is empty (102110 raised with `command`
// and `entry_keyword`); -1 after a report: 108030 (no save file), 108040 (another version), or the
// notices of a damaged or unreadable entry ("Load Error.", the memory notice).
int ReadSaveEntry(const SaveInput& in, uint32_t k, const char* command, const char* entry_keyword, SaveEntryData* out);

// Restores a variable entry into element `element` of `var_id`, or into the whole variable when
// `whole` is set. 0; -1 after a report (or, for an undeclared variable, without one).
int RestoreVariableEntry(const SaveEntryData& entry, uint32_t var_id, int64_t element, uint8_t whole);
// Replaces the CG `node` by a new CG of the saved size and pixels. 0; -1 after a report.
int RestoreCgEntry(const SaveEntryData& entry, ObjectTreeNode* node);

// The notice of an entry whose bytes do not hold what their sizes and types say ("Load Error."). -1.
int SaveEntryDamaged();

int32_t CmdSaveDataLoad();  // slot 40
