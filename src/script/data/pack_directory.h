// The pack layer: registering the packs, reading their directories into one index sorted by the
// entries' name hashes, and the release-layout flag.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "script/data/pack_file.h"

constexpr uint32_t kMaxPacks = 100;
constexpr uint32_t kMaxPackEntries = 100000;
constexpr uint32_t kMinPackVersion = 234;
constexpr uint32_t kPackHeaderSize = 32;
// Hash, coded length, type, compression, size, stored size, offset, check: 23 bytes beside the name.
constexpr uint32_t kPackEntryFixedSize = 23;

struct PackListRecord {
  std::vector<std::string> paths;       // as registered: engine path, lower-case ('.\pac\data.kxp')
  std::vector<std::string> host_paths;  // the same file as the host names it, relative like `paths`
  std::vector<uint32_t> entry_counts;   // entry count read at registration
  uint32_t total_entries = 0;
  // Update packs 1 to 9 (index 0 unused): empty unless found.
  std::string update_paths[10];
  std::string update_host_paths[10];
};
extern PackListRecord PackList;

// One row per directory entry of all packs, sorted by hash (ascending, unsigned) after building.
struct PackEntryIndexRecord {
  std::vector<uint32_t> hash;      // CRC-32 of the lower-case name
  std::vector<uint32_t> pack;      // index into PackList
  std::vector<uint32_t> position;  // position of the entry's coded-length byte in its pack
};
extern PackEntryIndexRecord PackEntryIndex;

// Set when some pack holds chbin\kxcfg.kxb (the shell also sets it for an appended pack).
extern uint8_t ReleaseLayoutFlag;

// 0 registered or skipped (another magic); -1 error (reported); -2 cannot be opened (901040).
int AddPack(const char* path);
// Registers a pack whose host path is known already (found by listing a folder).
int AddPackFile(const std::string& path, const std::string& host_path);
// Walks `start_folder` and its "pac" sub-folders for *.kxp files. 0, or -1 after a reported error.
int FindPacks(const char* start_folder, int depth_limit);
// Registers every pack and builds PackEntryIndex. 0, or -1 after a reported error.
int BuildPackDirectory();

// Opens pack `pack_number` as the reader does: the program's folder goes in front of a relative
// path in the development layout. 0, or -1.
int OpenPackForReading(PackFile* file, uint32_t pack_number);

struct PackDirectoryEntry {
  uint32_t stored_hash;
  uint32_t length_offset;  // offset of the coded-length byte within the directory
  std::string name;        // complement undone
};
// Splits a directory of `size` bytes into `count` entries. 0, or -1 when an entry does not fit.
int ParsePackDirectory(const uint8_t* directory, uint32_t size, uint32_t count, std::vector<PackDirectoryEntry>* out);

// Empties the pack list and index and clears ReleaseLayoutFlag (tests).
void ResetPackDirectory();
