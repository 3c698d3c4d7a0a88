// The payload of one entry of a save file a game wrote, for comparing with the writer's payloads.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "script/data/save_load.h"

namespace kxe2e {

// Empty when the entry cannot be read.
inline std::vector<uint8_t> SaveEntryPayload(const std::vector<uint8_t>& file, uint32_t entry_number) {
  SaveEntryData entry{};
  if (ReadSaveEntry(SaveInputFromMemory(file.data(), file.size()), entry_number, "load", "entry", &entry) != 0) {
    return {};
  }
  std::vector<uint8_t> payload(entry.payload, entry.payload + entry.size);
  std::free(entry.payload);
  return payload;
}

}  // namespace kxe2e
