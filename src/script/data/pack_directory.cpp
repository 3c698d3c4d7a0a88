// Reading every registered pack's directory into PackEntryIndex.
#include "script/data/pack_directory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "script/data/crc32.h"
#include "script/data/le_bytes.h"
#include "script/data/pack_keys.h"
#include "script/data/sjis_case.h"
#include "script/errors/error_report.h"

PackListRecord PackList;
PackEntryIndexRecord PackEntryIndex;
uint8_t ReleaseLayoutFlag = 0;

namespace {

constexpr char kConfigName[] = "chbin\\kxcfg.kxb";

// True when the registered path's file name, without its extension, is "update1" to "update9".
bool IsUpdatePack(const std::string& path) {
  const size_t slash = path.find_last_of("\\/");
  const std::string file = path.substr(slash == std::string::npos ? 0 : slash + 1);
  const std::string stem = file.substr(0, file.find_last_of('.'));
  return stem.size() == 7 && SjisEqualNoCase(stem.data(), 6, "update", 6) && stem[6] >= '1' && stem[6] <= '9';
}

struct IndexRow {
  uint32_t hash;
  uint32_t pack;
  uint32_t position;
};

// What the build keeps while it runs: the rows in directory order and, for the duplicate test,
// each row's lower-case name and the rows of each hash.
struct BuildState {
  std::vector<IndexRow> rows;
  std::vector<std::string> names;
  std::unordered_multimap<uint32_t, uint32_t> rows_by_hash;
};

// Reads pack `p`'s directory and adds its rows. 0, or -1 after a reported error.
int IndexPack(uint32_t p, BuildState* state) {
  const std::string& path = PackList.paths[p];
  PackFile file;
  if (OpenPackFile(&file, PackList.host_paths[p]) != 0) {
    RaiseErrorF(901040, 1, path.c_str());
    return -1;
  }
  uint8_t header[kPackHeaderSize] = {};
  const bool header_ok = ReadBytes(&file, header, kPackHeaderSize) == 0 && std::memcmp(header, "KXP", 4) == 0;
  const uint32_t entry_count = LoadU32(header + 8);
  const uint32_t directory_size = LoadU32(header + 12);
  // The directory must lie inside the file, and the pack must still be the one that was counted.
  if (!header_ok || entry_count != PackList.entry_counts[p] ||
      uint64_t(kPackHeaderSize) + directory_size > FileLength(&file) ||
      uint64_t(kPackHeaderSize) + directory_size > UINT32_MAX) {
    CloseFile(&file);
    RaiseErrorF(901040, 1, path.c_str());
    return -1;
  }
  uint8_t* directory = static_cast<uint8_t*>(std::malloc(directory_size ? directory_size : 1));
  if (!directory) {
    CloseFile(&file);
    RaiseError(100010, 1);
    return -1;
  }
  std::vector<PackDirectoryEntry> entries;
  const bool read_ok = ReadBytes(&file, directory, directory_size) == 0 &&
                       ParsePackDirectory(directory, directory_size, entry_count, &entries) == 0;
  std::free(directory);
  CloseFile(&file);
  if (!read_ok) {
    RaiseErrorF(901040, 1, path.c_str());
    return -1;
  }
  const bool update_pack = IsUpdatePack(path);
  for (const PackDirectoryEntry& e : entries) {
    std::string lower = LowerSjis(e.name.data(), e.name.size());
    // The hash is taken from the name itself, in the form in which names are looked up, so that
    // an entry is found exactly when its name matches.
    const uint32_t hash = Crc32(lower.data(), lower.size());
    if (SjisEqualNoCase(lower.data(), lower.size(), kConfigName, sizeof(kConfigName) - 1)) ReleaseLayoutFlag = 1;
    const auto [first, last] = state->rows_by_hash.equal_range(hash);
    for (auto it = first; it != last; ++it) {
      const uint32_t earlier = it->second;
      if (state->names[earlier] != lower) continue;
      if (!update_pack) {
        RaiseErrorF(104150, 0, e.name.c_str());
        return -1;
      }
      // Only the update pack's entry stays findable: the earlier row gets a hash its name cannot have.
      IndexRow& row = state->rows[earlier];
      row.hash = row.hash == 0 ? 1 : 0;
      state->rows_by_hash.erase(it);
      break;
    }
    const uint32_t row = static_cast<uint32_t>(state->rows.size());
    state->rows.push_back({hash, p, kPackHeaderSize + e.length_offset});
    state->names.push_back(std::move(lower));
    state->rows_by_hash.emplace(hash, row);
  }
  return 0;
}

}  // namespace

int ParsePackDirectory(const uint8_t* directory, uint32_t size, uint32_t count, std::vector<PackDirectoryEntry>* out) {
  out->clear();
  if (uint64_t(count) * kPackEntryFixedSize > size) return -1;
  out->reserve(count);
  uint32_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (size - at < kPackEntryFixedSize) return -1;
    const uint32_t name_length = PackNameLengthMap[255 - directory[at + 4]];
    if (size - at - kPackEntryFixedSize < name_length) return -1;
    PackDirectoryEntry e;
    e.stored_hash = LoadU32(directory + at);
    e.length_offset = at + 4;
    e.name.resize(name_length);
    for (uint32_t k = 0; k < name_length; ++k) e.name[k] = static_cast<char>(~directory[at + 5 + k]);
    out->push_back(std::move(e));
    at += kPackEntryFixedSize + name_length;
  }
  return 0;
}

int BuildPackDirectory() {
  PackList = PackListRecord{};
  PackEntryIndex = PackEntryIndexRecord{};
  if (AppendedPack.appended) {
    if (AddPackFile(AppendedPack.program_path, AppendedPack.program_path) < 0) return -1;
  } else if (FindPacks(".", 1) != 0) {
    return -1;
  }
  for (int n = 1; n <= 9; ++n) {
    // An update pack that fails is reported; the others still count.
    if (!PackList.update_paths[n].empty()) AddPackFile(PackList.update_paths[n], PackList.update_host_paths[n]);
  }
  BuildState state;
  state.rows.reserve(PackList.total_entries);
  state.names.reserve(PackList.total_entries);
  for (uint32_t p = 0; p < PackList.paths.size(); ++p) {
    if (IndexPack(p, &state) != 0) return -1;
  }
  std::sort(state.rows.begin(), state.rows.end(), [](const IndexRow& a, const IndexRow& b) { return a.hash < b.hash; });
  PackEntryIndex.hash.reserve(state.rows.size());
  PackEntryIndex.pack.reserve(state.rows.size());
  PackEntryIndex.position.reserve(state.rows.size());
  for (const IndexRow& r : state.rows) {
    PackEntryIndex.hash.push_back(r.hash);
    PackEntryIndex.pack.push_back(r.pack);
    PackEntryIndex.position.push_back(r.position);
  }
  return 0;
}

int OpenPackForReading(PackFile* file, uint32_t pack_number) {
  if (pack_number >= PackList.host_paths.size()) return -1;
  const std::string& host = PackList.host_paths[pack_number];
  if (!ReleaseLayoutFlag && !AppendedPack.appended && !AppendedPack.program_folder.empty() && !host.empty() &&
      host[0] != '/') {
    return OpenPackFile(file, AppendedPack.program_folder + "/" + host);
  }
  return OpenPackFile(file, host);
}

void ResetPackDirectory() {
  PackList = PackListRecord{};
  PackEntryIndex = PackEntryIndexRecord{};
  ReleaseLayoutFlag = 0;
}
