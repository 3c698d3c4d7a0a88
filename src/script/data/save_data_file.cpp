// Writing the staged entries into a save file. The new file is always written beside the old one and
// renamed over it once complete and synced, so a failure or a crash at any point leaves either the
// old file or the new one, never a mix.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/confined_open.h"
#include "platform/host_path.h"
#include "script/data/save_data.h"
#include "script/data/save_data_bytes.h"
#include "script/errors/error_report.h"
#include "script/vm/command_table.h"

void (*SaveBeforeReplaceHook)() = nullptr;

namespace {

constexpr int32_t kErrNoMemory = 100010;
constexpr int32_t kErrCannotWrite = 102140;
constexpr int32_t kErrNotSaveFile = 108030;
constexpr int32_t kErrVersion = 108040;

int ReportWriteError(const char* command, const char* name, int error) {
  const char* text = "";
  if (error >= 0 && error < kErrnoTexts && ErrnoTextTable[error] != nullptr) text = ErrnoTextTable[error];
  return RaiseScriptErrorF(kErrCannotWrite, 1, command, name, error, text);
}

// The old file whole, or an error for a file that is not a save file of this version.
struct OldFile {
  uint8_t* data = nullptr;
  uint32_t size = 0;
  ~OldFile() { std::free(data); }
};

// Reads the file at `fd`. 0; -1 with `*error` the errno of a failed read, or after a reported error.
int ReadOldFile(int fd, OldFile* old, int* error) {
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    *error = errno;
    return -1;
  }
  // Offsets are 32-bit: a longer file cannot be a save file.
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > UINT32_MAX) return RaiseScriptError(kErrNotSaveFile, 1);
  old->size = static_cast<uint32_t>(st.st_size);
  old->data = static_cast<uint8_t*>(std::malloc(old->size ? old->size : 1));
  if (old->data == nullptr) return RaiseScriptError(kErrNoMemory, 1);
  uint32_t got = 0;
  while (got < old->size) {
    const ssize_t n = pread(fd, old->data + got, old->size - got, got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? errno : EIO;
      return -1;
    }
    got += static_cast<uint32_t>(n);
  }
  if (old->size < 4 || std::memcmp(old->data, kSaveMagic, 4) != 0) return RaiseScriptError(kErrNotSaveFile, 1);
  if (old->size < 8 || LoadU32(old->data + 4) != kSaveVersion) return RaiseScriptError(kErrVersion, 1);
  if (old->size < kSaveHeaderSize) return RaiseScriptError(kErrNotSaveFile, 1);
  return 0;
}

// The save-data file being written, with a running position; the first failure is kept.
struct SaveDataFile {
  FILE* f = nullptr;
  uint64_t pos = 0;
  int error = 0;
  void WriteBytes(const void* bytes, size_t n) {
    if (error != 0 || n == 0) return;
    if (std::fwrite(bytes, 1, n, f) != n) {
      error = errno ? errno : EIO;
      return;
    }
    pos += n;
  }
  void WriteU32(uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    WriteBytes(b, 4);
  }
  void PutAt(uint64_t at, const void* bytes, size_t n) {
    if (error != 0) return;
    if (std::fseek(f, static_cast<long>(at), SEEK_SET) != 0 || std::fwrite(bytes, 1, n, f) != n) {
      error = errno ? errno : EIO;
    }
    std::fseek(f, 0, SEEK_END);
  }
};

// One staged entry as a record: its number, then the staged bytes.
void PutStaged(SaveDataFile* out, uint32_t k, uint32_t* offsets) {
  offsets[k - 1] = static_cast<uint32_t>(out->pos);
  out->WriteU32(k);
  out->WriteBytes(SerialBufferTable[k - 1].data, SerialBufferTable[k - 1].size);
}

bool Staged(uint32_t k) { return SerialBufferTable[k - 1].size > 0; }

uint32_t StagedCount() {
  uint32_t n = 0;
  for (uint32_t k = 1; k <= kSaveSlots; ++k) n += Staged(k) ? 1 : 0;
  return n;
}

void PutTable(SaveDataFile* out, const uint32_t* offsets) {
  uint8_t table[4 * kSaveSlots];
  for (uint32_t i = 0; i < kSaveSlots; ++i) StoreU32(table + 4 * i, offsets[i]);
  out->PutAt(16, table, sizeof table);
}

void WriteNewFile(SaveDataFile* out) {
  uint32_t offsets[kSaveSlots] = {};
  uint8_t header[16];
  std::memcpy(header, kSaveMagic, 4);
  StoreU32(header + 4, kSaveVersion);
  StoreU32(header + 8, StagedCount());
  StoreU32(header + 12, kSaveSlots);
  out->WriteBytes(header, sizeof header);
  const uint8_t zeros[4 * kSaveSlots] = {};
  out->WriteBytes(zeros, sizeof zeros);
  for (uint32_t k = 1; k <= kSaveSlots; ++k) {
    if (Staged(k)) PutStaged(out, k, offsets);
  }
  PutTable(out, offsets);
}

// None of the staged entries is in the file: the old bytes, then the staged records at the end.
void WriteAppended(SaveDataFile* out, const OldFile& old) {
  uint32_t offsets[kSaveSlots];
  for (uint32_t i = 0; i < kSaveSlots; ++i) offsets[i] = LoadU32(old.data + 16 + 4 * i);
  out->WriteBytes(old.data, old.size);
  for (uint32_t k = 1; k <= kSaveSlots; ++k) {
    if (Staged(k)) PutStaged(out, k, offsets);
  }
  uint8_t count[4];
  StoreU32(count, LoadU32(old.data + 8) + StagedCount());
  out->PutAt(8, count, 4);
  PutTable(out, offsets);
}

// The old records must lie one after another up to the end of the file, each with an entry number
// of 1 to 1024; anything else is not a file this writer can merge into.
bool OldRecordsWhole(const OldFile& old) {
  uint64_t pos = kSaveHeaderSize;
  while (pos < old.size) {
    if (old.size - pos < kSaveRecordHeaderSize) return false;
    const uint32_t k = LoadU32(old.data + pos);
    const uint64_t c = LoadU32(old.data + pos + 8);
    if (k < 1 || k > kSaveSlots || c > old.size - pos - kSaveRecordHeaderSize) return false;
    pos += kSaveRecordHeaderSize + c;
  }
  return true;
}

// Some staged entries are in the file: every old record in file order, the staged ones replaced by
// their new records, then the staged entries that were not in the file.
void WriteRewritten(SaveDataFile* out, const OldFile& old) {
  uint32_t offsets[kSaveSlots] = {};
  bool replaced[kSaveSlots] = {};
  out->WriteBytes(old.data, 16);
  const uint8_t zeros[4 * kSaveSlots] = {};
  out->WriteBytes(zeros, sizeof zeros);
  uint64_t pos = kSaveHeaderSize;
  while (pos < old.size) {
    const uint32_t k = LoadU32(old.data + pos);
    const uint32_t length = kSaveRecordHeaderSize + LoadU32(old.data + pos + 8);
    if (Staged(k) && !replaced[k - 1]) {
      PutStaged(out, k, offsets);
      replaced[k - 1] = true;
    } else {
      offsets[k - 1] = static_cast<uint32_t>(out->pos);
      out->WriteBytes(old.data + pos, length);
    }
    pos += length;
  }
  uint32_t appended = 0;
  for (uint32_t k = 1; k <= kSaveSlots; ++k) {
    if (Staged(k) && !replaced[k - 1]) {
      PutStaged(out, k, offsets);
      ++appended;
    }
  }
  if (appended > 0) {
    uint8_t count[4];
    StoreU32(count, LoadU32(old.data + 8) + appended);
    out->PutAt(8, count, 4);
  }
  PutTable(out, offsets);
}

// Opens the folder of the save file `host` beneath the write roots, making the save folder when it is
// missing (its failure shows when the file is created). -1 with errno.
int OpenSaveFolder(const std::string& host, std::string* last) {
  const int dir = OpenParentConfined(host, RootAccess::kWrite, last);
  if (dir >= 0 || errno != ENOENT) return dir;
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash == 0) return -1;
  MakeFolderConfined(host.substr(0, slash), 0755);
  return OpenParentConfined(host, RootAccess::kWrite, last);
}

// The file staged entries are written to; the save file is replaced by it once complete.
std::string TemporaryName(const std::string& last) { return last + ".tmp"; }

// Writes the staged entries into the save file `last` in the open folder `dir`.
int WriteInFolder(int dir, const std::string& last, const char* command, const char* display_name) {
  OldFile old;
  bool exists = false;
  // An existing file must open for update: one that cannot is reported and left alone. A link in its
  // place is not followed.
  const int fd = openat(dir, last.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  mode_t mode = 0644;
  if (fd < 0) {
    if (errno != ENOENT) return ReportWriteError(command, display_name, errno);
  } else {
    exists = true;
    int error = 0;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      return RaiseScriptError(kErrNotSaveFile, 1);
    }
    // The file keeps its permissions, but never becomes a program.
    mode = st.st_mode & 0666;
    const int r = ReadOldFile(fd, &old, &error);
    close(fd);
    if (r != 0) return error != 0 ? ReportWriteError(command, display_name, error) : -1;
  }
  bool rewrite = false;
  if (exists) {
    for (uint32_t k = 1; k <= kSaveSlots; ++k) {
      if (Staged(k) && LoadU32(old.data + 16 + 4 * (k - 1)) != 0) rewrite = true;
    }
    if (rewrite && !OldRecordsWhole(old)) return RaiseScriptError(kErrNotSaveFile, 1);
  }

  const std::string temp = TemporaryName(last);
  // A left-over temporary file (or a link planted in its place) goes first; the new one is made
  // fresh and a link is never followed, so the write cannot land outside the save folder.
  unlinkat(dir, temp.c_str(), 0);
  const int tfd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (tfd < 0) return ReportWriteError(command, display_name, errno);
  SaveDataFile out;
  out.f = fdopen(tfd, "wb");
  if (out.f == nullptr) {
    const int e = errno;
    close(tfd);
    unlinkat(dir, temp.c_str(), 0);
    return ReportWriteError(command, display_name, e);
  }
  if (!exists) {
    WriteNewFile(&out);
  } else if (rewrite) {
    WriteRewritten(&out, old);
  } else {
    WriteAppended(&out, old);
  }
  if (out.error == 0 && std::fflush(out.f) != 0) out.error = errno ? errno : EIO;
  if (out.error == 0 && fsync(fileno(out.f)) != 0) out.error = errno;
  if (std::fclose(out.f) != 0 && out.error == 0) out.error = errno ? errno : EIO;
  if (out.error == 0 && out.pos > UINT32_MAX) out.error = EFBIG;  // offsets would not reach the records
  if (out.error != 0) {
    unlinkat(dir, temp.c_str(), 0);
    return ReportWriteError(command, display_name, out.error);
  }
  if (SaveBeforeReplaceHook != nullptr) SaveBeforeReplaceHook();
  if (renameat(dir, temp.c_str(), dir, last.c_str()) != 0) {
    const int e = errno;
    unlinkat(dir, temp.c_str(), 0);
    return ReportWriteError(command, display_name, e);
  }
  fsync(dir);
  return 0;
}

}  // namespace

int WriteStagedEntries(const char* engine_path, const char* command, const char* display_name) {
  std::string host, last;
  if (!HostPath(engine_path, &host)) return ReportWriteError(command, display_name, EACCES);
  // A save folder that leads out of the game's folders (a link) cannot be written, as a folder
  // without permission cannot. Everything below acts within the folder opened here.
  const int dir = OpenSaveFolder(host, &last);
  if (dir < 0) return ReportWriteError(command, display_name, errno == ELOOP || errno == EXDEV ? EACCES : errno);
  const int result = WriteInFolder(dir, last, command, display_name);
  close(dir);
  return result;
}
