/*
 * Finds out whether a pack follows the running program in its own file and, if so, points
 * AppendedPack at it. DetectAppendedData keeps a fixed order: the bare length is stored first
 * because the trailer readers seek to it, and the block length must be read before the pack's
 * start is summed. Both trailer readers open the program file afresh and close it before they
 * return.
 */
#include "shell/appended_data.h"

#include <cstdio>
#include <cstring>

#include "platform/self_image.h"
#include "script/data/le_bytes.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_file.h"
#include "script/errors/error_report.h"
#include "shell/engine_paths.h"

AppendedDataStateRecord AppendedDataState = {};

namespace {

constexpr char kTrailerMagic[4] = {'K', 'X', 'E', 'R'};

FILE* OpenProgram() { return std::fopen(HostPaths.program_file.c_str(), "rb"); }

bool MagicAt(FILE* f, uint32_t offset) {
  char magic[4];
  // On success the file position stands just past the four magic bytes, and ReadAppendedTrailer
  // relies on that to read the next fields without seeking.
  return fseeko(f, offset, SEEK_SET) == 0 && std::fread(magic, 1, 4, f) == 4 &&
         std::memcmp(magic, kTrailerMagic, 4) == 0;
}

}  // namespace

uint32_t ReadOwnSizeResource() { return ElfImageLength(HostPaths.program_file.c_str()); }

uint32_t ReadAppendedTrailer() {
  FILE* f = OpenProgram();
  if (!f) return 0;
  if (AppendedDataState.bare_length > 0 && MagicAt(f, AppendedDataState.bare_length)) {
    uint8_t words[8];
    // A short read leaves both fields as they were, and the file's length is still returned.
    if (std::fread(words, 1, 8, f) == 8) {
      AppendedDataState.trailer_block_length = LoadU32(words);
      AppendedDataState.preview_size = LoadU32(words + 4);
      if (AppendedDataState.preview_size > 0) AppendedDataState.ScreenSaverBuild = 1;
    }
  }
  uint32_t length = 0;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t end = ftello(f);
    // The trailer's offsets are 32-bit; a longer file is taken as carrying nothing appended.
    if (end > 0 && static_cast<uint64_t>(end) <= UINT32_MAX) length = static_cast<uint32_t>(end);
  }
  std::fclose(f);
  return length;
}

uint8_t HasAppendedTrailer() {
  if (AppendedDataState.bare_length == 0) return 0;
  FILE* f = OpenProgram();
  if (!f) return 0;
  const bool found = MagicAt(f, AppendedDataState.bare_length);
  std::fclose(f);
  return found ? 1 : 0;
}

void DetectAppendedData() {
  AppendedDataState.bare_length = ReadOwnSizeResource();
  AppendedDataState.program_file_length = ReadAppendedTrailer();
  if (AppendedDataState.bare_length == 0) ErrorBox("", "FS");
  AppendedPack = AppendedPackInfo{};
  AppendedPack.program_path = HostPaths.program_file;
  AppendedPack.program_folder = HostPaths.game_folder;
  const uint32_t bare = AppendedDataState.bare_length;
  const uint32_t length = AppendedDataState.program_file_length;
  if (bare != 0 && bare != 4 && length > 0 && length != bare && HasAppendedTrailer()) {
    AppendedDataState.packs_in_program = 1;
    ReleaseLayoutFlag = 1;
    AppendedPack.appended = true;
    // With a bare length of 1000 and a block length of 64 the pack starts at byte 1064; the first
    // term is widened so that the sum cannot wrap at 32 bits.
    AppendedPack.start = static_cast<uint64_t>(bare) + AppendedDataState.trailer_block_length;
  }
}

void ResetAppendedData() {
  AppendedDataState = {};
  AppendedPack = AppendedPackInfo{};
}
