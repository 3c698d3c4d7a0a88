// Makes a copy of a program with data appended: the trailer ("KXER", block length, preview size,
// reserved word, preview picture) at the end of the program's ELF image, then one pack.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kxw {

struct AppendedOptions {
  std::vector<uint8_t> preview;  // non-empty marks a screen-saver build
  uint32_t gap = 0;              // bytes between the preview and the pack
  std::string magic = "KXER";    // 4 bytes
  // When set, written as the block length instead of the true one (16 + preview + gap).
  bool override_block_length = false;
  uint32_t block_length = 0;
};

// The trailer's bytes for options `o` (without the pack).
std::vector<uint8_t> AppendedTrailer(const AppendedOptions& o);
// Copies `program` to `out` (executable), cut at its ELF image's end, and appends the trailer and
// `pack`. False when the program cannot be read or the copy written.
bool WriteProgramWithPack(const std::string& program, const std::string& out, const std::vector<uint8_t>& pack,
                          const AppendedOptions& o = {});

}  // namespace kxw
