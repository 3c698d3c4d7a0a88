/*
 * Starts the compiler and takes over its compiled files through two shared memory blocks.
 * RunCompiler fills in the control block before the start, waits for the announced sizes, resizes
 * the data block, signals that it is ready and waits for the program to end.
 * BuildCompilerFileTable then turns a copy of the data into records, which become
 * CompilerFileTable. These steps must keep their order, because each side waits for the other's
 * status field.
 */
#include "script/data/compiler_link.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/termination_signal.h"
#include "platform/text_sjis.h"
#include "script/data/le_bytes.h"
#include "script/errors/error_report.h"

namespace {

const std::string& NoLinkText() {
  static const std::string text = Utf8ToCp932("Kestrixコンパイラとデータ通信が出来ませんでした。");
  return text;
}
const std::string& NoStartText() {
  static const std::string text = Utf8ToCp932("Kestrixコンパイラを起動できませんでした。");
  return text;
}

void Pause10Ms() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

bool ReadU32(const SharedBlock& block, size_t offset, uint32_t* value) {
  // Joining the bytes by hand makes the result independent of the host's byte order: CE 01 00 00
  // gives 462. A failed read leaves the value unchanged.
  uint8_t b[4];
  if (!ReadShared(block, offset, b, 4)) return false;
  *value = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
  return true;
}

bool WriteU32(const SharedBlock& block, size_t offset, uint32_t value) {
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return WriteShared(block, offset, b, 4);
}

// Releases the blocks on every way out; the names go with them.
struct LinkBlocks {
  SharedBlock control, data;
  ~LinkBlocks() {
    CloseSharedBlock(&data, true);
    CloseSharedBlock(&control, true);
  }
};

// Creates both blocks under new names, the data block empty; a name that is taken (by anyone) is left
// alone and new names are drawn. false when no pair could be made.
bool CreateLinkBlocks(bool (*random_bits)(uint64_t*), LinkBlocks* blocks) {
  for (int tries = 0; tries < kLinkNameTries; ++tries) {
    uint64_t bits = 0;
    if (!random_bits(&bits)) return false;
    const std::string link = NewSharedLinkId(bits);
    if (!CreateSharedBlock(SharedBlockName(kControlBlockName, link), kControlBlockSize, &blocks->control)) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (CreateSharedBlock(SharedBlockName(kDataBlockName, link), 0, &blocks->data)) return true;
    // errno is saved before the close, which may change it. The control block is given up too,
    // because both names must carry the same random part.
    const int err = errno;
    CloseSharedBlock(&blocks->control, true);
    if (err != EEXIST) return false;
  }
  return false;
}

// Ends the compiler when the engine gives up waiting, so that no child outlives the run.
void EndCompiler(pid_t pid) {
  // kill with 0 or a negative number would signal a process group or more.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  // Waits about one second at most, in 100 pauses of 10 ms.
  for (int i = 0; i < 100 && !ProgramEnded(pid); ++i) Pause10Ms();
}

}  // namespace

int BuildCompilerFileTable(std::vector<uint8_t> block, uint32_t count, CompilerFileTableRecord* table) {
  *table = CompilerFileTableRecord{};
  // Collected apart from the table, so a malformed block leaves the table empty.
  std::vector<CompilerFileRecord> files;
  const uint8_t* p = block.data();
  size_t left = block.size();
  for (uint32_t i = 0; i < count; ++i) {
    // Lengths are compared with what is left before the pointer moves, so the subtractions cannot
    // wrap. A 4-byte name with 2 bytes of data takes 4 + 4 + 4 + 2 = 14 bytes. A count larger than
    // the records present ends in -1, while bytes after the last counted record are ignored.
    if (left < 4) return -1;
    const uint32_t name_length = LoadU32(p);
    p += 4;
    left -= 4;
    // Zero is tested first, since the last check reads index name_length - 1.
    if (name_length == 0 || name_length > left || p[name_length - 1] != '\0') return -1;
    const char* name = reinterpret_cast<const char*>(p);
    p += name_length;
    left -= name_length;
    if (left < 4) return -1;
    const uint32_t data_length = LoadU32(p);
    p += 4;
    left -= 4;
    if (data_length > left) return -1;
    files.push_back({name, data_length, p});
    p += data_length;
    left -= data_length;
  }
  // The records point into the buffer, whose heap storage moves along with it.
  table->buffer = std::move(block);
  table->files = std::move(files);
  return 0;
}

int RunCompiler(const CompilerLinkSetup& setup, std::string* project_folder) {
  if (access(setup.compiler.c_str(), R_OK) != 0) {
    std::strcpy(ErrorDialogTitle, "License Information");
    RaiseError(100000, 1);
    return 1;
  }
  LinkBlocks blocks;
  // The field holds 512 - 132 = 380 bytes, so a longer path is cut to 379 plus the NUL.
  const std::string folder = setup.program_folder.substr(0, kCtlFolderSize - 1);
  if (!CreateLinkBlocks(setup.random_bits, &blocks) || !WriteU32(blocks.control, kCtlVersion, kLinkFormatVersion) ||
      !WriteShared(blocks.control, kCtlFolder, folder.c_str(), folder.size() + 1)) {
    ErrorBox("", NoLinkText().c_str());
    return -1;
  }
  const std::vector<std::string> args = {setup.compiler, "kx"};
  std::vector<std::string> env = setup.extra_env;
  env.push_back(std::string(kCompilerLinkEnv) + "=" + blocks.control.name);
  const pid_t pid =
      setup.named_by_game ? StartGameProgram(setup.compiler, args, env) : StartProgram(setup.compiler, args, env);
  if (pid <= 0) {
    ErrorBox("", NoStartText().c_str());
    return 1;
  }
  Pause10Ms();
  if (setup.while_compiling) setup.while_compiling();

  uint32_t status = 0;
  for (;;) {
    // A compiler that ends before announcing its sizes stops start-up without a notice.
    if (ProgramEnded(pid)) return 1;
    if (TerminationSignalPending()) {
      EndCompiler(pid);
      return 1;
    }
    if (ReadU32(blocks.control, kCtlCompilerStatus, &status) && status == 1) break;
    Pause10Ms();
  }
  uint32_t count = 0, size = 0;
  if (!ReadU32(blocks.control, kCtlFileCount, &count) || !ReadU32(blocks.control, kCtlDataSize, &size)) {
    EndCompiler(pid);
    ErrorBox("", NoLinkText().c_str());
    return -1;
  }
  if (size == 0) size = 16;
  // The block needs its full size before the engine status is set, because that value tells the
  // compiler that the block is there to fill.
  if (!ResizeSharedBlock(&blocks.data, size) || !WriteU32(blocks.control, kCtlEngineStatus, 1)) {
    EndCompiler(pid);
    ErrorBox("", NoLinkText().c_str());
    return -1;
  }
  // Files, result and folder are read after the compiler has ended, so it cannot change them
  // during the read.
  while (!ProgramEnded(pid)) {
    if (TerminationSignalPending()) {
      EndCompiler(pid);
      return 1;
    }
    Pause10Ms();
  }

  if (count > 0) {
    // The records will point into this copy, since the shared block is released on return.
    std::vector<uint8_t> copy(size);
    CompilerFileTableRecord table;
    if (!ReadShared(blocks.data, 0, copy.data(), copy.size()) ||
        BuildCompilerFileTable(std::move(copy), count, &table) != 0) {
      ErrorBox("", NoLinkText().c_str());
      return -1;
    }
    // Moved, because the records of a copied table would still point into the old buffer.
    CompilerFileTable = std::move(table);
  }
  char text[kCtlFolderSize];
  uint8_t result = 0;
  // The folder needs a NUL within its 380 bytes before it can be used as a C string.
  if (!ReadShared(blocks.control, kCtlFolder, text, sizeof text) ||
      !ReadShared(blocks.control, kCtlResult, &result, 1) || std::memchr(text, '\0', sizeof text) == nullptr) {
    ResetCompilerFileTable();
    ErrorBox("", NoLinkText().c_str());
    return -1;
  }
  if (result != 1) return 1;
  *project_folder = text;
  // A project folder the engine cannot enter is a failure, not a success.
  if (project_folder->empty() || chdir(project_folder->c_str()) != 0) {
    ResetCompilerFileTable();
    return 1;
  }
  return 0;
}
