/*
 * Reads a pack that is either a file of its own or the tail of the program file. OpenPackFile
 * fixes base and length once; seeking adds base and telling subtracts it, so callers work with
 * pack positions alone. Reads continue from the stream's current position.
 */
#include "script/data/pack_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/confined_open.h"
#include "script/data/le_bytes.h"

AppendedPackInfo AppendedPack;

int OpenPackFile(PackFile* file, const std::string& host_path) {
  *file = PackFile{};
  const bool appended = AppendedPack.appended;
  // The program file is the engine's own; a pack of the game opens beneath the game's roots, and only
  // as a regular file.
  const int fd =
      appended ? open(AppendedPack.program_path.c_str(), O_RDONLY | O_CLOEXEC) : OpenRegularForRead(host_path);
  struct stat st;
  // Once fdopen succeeds the stream owns fd and fclose releases both; if any step fails, fd must
  // be closed separately.
  FILE* f = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? fdopen(fd, "rb") : nullptr;
  if (!f) {
    if (fd >= 0) close(fd);
    return -1;
  }
  std::setvbuf(f, nullptr, _IONBF, 0);
  const uint64_t base = appended ? AppendedPack.start : 0;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  // Without this test the unsigned size - base would wrap to a huge length.
  if (base > size) {
    std::fclose(f);
    return -1;
  }
  file->stream = f;
  file->appended = appended ? 1 : 0;
  file->base = base;
  file->length = size - base;
  if (SeekToAppendedPack(file, 0) != 0) {
    CloseFile(file);
    return -1;
  }
  return 0;
}

void CloseFile(PackFile* file) {
  if (file->stream) std::fclose(file->stream);
  // Clearing the pointer makes a second CloseFile on the same record do nothing.
  file->stream = nullptr;
}

int SeekToAppendedPack(PackFile* file, uint64_t offset) {
  // The end itself is a valid position: with base 1000 and length 500, offset 500 seeks to 1500,
  // while 501 is refused.
  if (offset > file->length) return -1;
  return fseeko(file->stream, static_cast<off_t>(file->base + offset), SEEK_SET) == 0 ? 0 : -1;
}

int ReadBytes(PackFile* file, void* out, size_t n) {
  if (n == 0) return 0;
  return std::fread(out, 1, n, file->stream) == n ? 0 : -1;
}

int ReadU32(PackFile* file, uint32_t* out) {
  uint8_t b[4];
  if (ReadBytes(file, b, 4) != 0) return -1;
  *out = LoadU32(b);
  return 0;
}

int ReadFileByte(PackFile* file) {
  const int c = std::fgetc(file->stream);
  return c == EOF ? -1 : c;
}

uint64_t TellFileOffset(PackFile* file) {
  const off_t pos = ftello(file->stream);
  if (pos < 0 || static_cast<uint64_t>(pos) < file->base) return 0;
  return static_cast<uint64_t>(pos) - file->base;
}
