/*
 * Carries out the script command that saves a CG as a picture, fills the run-time lists, makes
 * folders, copies, deletes and opens files. CmdFile prepares the file and folder names first, so a
 * name that is too long ends the command before any of these steps, and then runs the given
 * keywords in a fixed order. The picture is written before the copy and open steps, so one command
 * can save a file and then copy or open it. SaveCgPicture adds the extension to the shared name
 * `a`, and the steps after it see the changed name.
 */
#include "shell/file_command.h"

#include <string>

#include "graphics/cg_record.h"
#include "image/image_writer.h"
#include "platform/host_path.h"
#include "script/data/ends_with.h"
#include "script/data/runtime_file_lists.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vm/command_args.h"
#include "script/vm/command_slots.h"
#include "script/vm/command_table.h"
#include "shell/file_system_ops.h"
#include "shell/host_command_paths.h"
#include "shell/runtime_file_list_ops.h"
#include "shell/shell_open.h"

namespace {

constexpr uint32_t kKwA = 0, kKwB = 1, kKwFolder = 2, kKwMakeFolder = 3, kKwCopy = 4, kKwDelete = 5, kKwOpen = 6,
                   kKwOpenWait = 7, kKwParams = 8, kKwQuality = 9, kKwCg = 10, kKwBmp = 11, kKwPng = 12, kKwJpeg = 13,
                   kKwImageList = 14, kKwSoundList = 15;

// The values index kExtension, so both must keep the same order.
enum class Format { kBmp, kPng, kJpeg };

// The extension a picture of `format` needs, and the longest A that leaves room for it.
const char* const kExtension[3] = {".bmp", ".png", ".jpg"};

// Prepares path keyword `keyword` into `out` ("" when absent). false after refusing a name too long.
bool PreparedArg(uint32_t keyword, size_t buffer_size, std::string* out) {
  // An absent keyword gives true with an empty string, so callers have to test ArgGiven or
  // emptiness themselves.
  out->clear();
  if (!ArgGiven(keyword)) return true;
  if (PrepareCommandPath(ArgStrValue(keyword), buffer_size, out)) return true;
  RefuseLongName(ArgStrValue(keyword));
  return false;
}

// Appends '\' unless the folder already ends with one that begins a character.
void EndWithSeparator(std::string* folder) {
  // The scan runs from the front because the last byte alone does not tell: it may be the second
  // half of a two-byte character. An empty name becomes a lone backslash.
  bool ends = false;
  for (size_t i = 0; i < folder->size(); ++i) {
    const uint8_t c = static_cast<uint8_t>((*folder)[i]);
    if (LeadByteTable[c] && i + 1 < folder->size()) {
      ++i;
      ends = false;
    } else {
      ends = c == '\\';
    }
  }
  if (!ends) folder->push_back('\\');
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Keyword 10: writes the CG as picture A (its extension added). 0, or -1 after a reported failure.
int SaveCgPicture(Format format, std::string* a) {
  char path[kTreePathSize];
  if (ResolveTreePath(path, ArgStrValue(kKwCg), CgCurrentDir, 0) < 0) return -1;
  if (!ResolveParentNode(path, &CgTreeRoot)) return -1;
  const CgRecord* cg = CgRecordOf(FindTreeNode(&CgTreeRoot, path, 0));
  if (!cg) return RaiseScriptErrorF(101250, 1, CommandName(kSlotFile), path);
  const int f = static_cast<int>(format);
  // Saved as PNG, "shot" becomes "shot.png", while "shot.png" stays as it is.
  if (!EndsWith(a->c_str(), kExtension[f])) a->append(kExtension[f]);
  // The length is checked after the extension has been added and counts one byte for the NUL, so
  // the added bytes cannot push the name past kFileNameSize.
  std::string host;
  // A picture outside the game's folders is refused as a file that cannot be created.
  if (a->size() + 1 > kFileNameSize || !HostPathForWrite(a->c_str(), &host)) {
    ErrorBox(nullptr, "File Create Error.");
    return -1;
  }
  int result = 0;
  switch (format) {
    case Format::kBmp: result = SaveBmpImage(cg, host.c_str()); break;
    case Format::kPng:
      result = SavePngImage(cg, host.c_str(),
                            static_cast<int32_t>(ArgGiven(kKwQuality) ? Clamp(ArgIntValue(kKwQuality), 0, 9) : 5));
      break;
    case Format::kJpeg:
      // Quality is clamped, not refused: 150 writes a JPEG at 100, and 90 is used when none is
      // given.
      result = SaveJpegImage(cg, host.c_str(),
                             static_cast<int32_t>(ArgGiven(kKwQuality) ? Clamp(ArgIntValue(kKwQuality), 1, 100) : 90));
      break;
  }
  ForgetHostPathCache();
  return result == 0 ? 0 : -1;
}

void AddToList(uint32_t keyword, const std::string& a, uint8_t kind) {
  if (!ArgGiven(keyword)) return;
  const int64_t n = ArgIntValue(keyword);
  // Scripts number the lists from 1 and RuntimeFileLists from 0; a number outside the range is
  // ignored without an error.
  if (n < 1 || n > kRuntimeListCount) return;
  const int32_t count = RuntimeFileLists[n - 1].count;
  FileListAdd(static_cast<int32_t>(n - 1), count, a.c_str(), kind, count >= kRuntimeListCapacity ? 1 : 0);
}

}  // namespace

int32_t CmdFile() {
  if (DecodeCommandArgs(kSlotFile) != 0) return -1;
  ReapOpenedPrograms();
  std::string a, b, c;
  if (!PreparedArg(kKwA, kFileNameSize, &a) || !PreparedArg(kKwB, kFileNameSize, &b)) return -1;
  if (!PreparedArg(kKwFolder, kFolderChainSize - 1, &c)) return -1;
  if (ArgGiven(kKwFolder)) EndWithSeparator(&c);

  // Later tests win: BMP and PNG both set to 1 give PNG, JPEG set to 1 beats both, and PNG is used
  // when none is set.
  Format format = ArgGiven(kKwBmp) && ArgIntValue(kKwBmp) == 1 ? Format::kBmp : Format::kPng;
  if (ArgGiven(kKwPng) && ArgIntValue(kKwPng) == 1) format = Format::kPng;
  if (ArgGiven(kKwJpeg) && ArgIntValue(kKwJpeg) == 1) format = Format::kJpeg;

  // The lists must take `a` before the save below, which may add an extension to it.
  AddToList(kKwImageList, a, 0);
  AddToList(kKwSoundList, a, 1);
  if (ArgGiven(kKwCg) && ArgGiven(kKwA) && SaveCgPicture(format, &a) != 0) return -1;
  if (ArgGiven(kKwMakeFolder)) CreateDirectoryChain(c.c_str());
  if (ArgGiven(kKwCopy)) CopyFileConfined(a.c_str(), b.c_str());
  if (ArgGiven(kKwDelete)) {
    if (ArgGiven(kKwA)) {
      // The ending is always ensured, so "slot1" and "slot1.sd" both name slot1.sd. Working on a
      // copy keeps the ending out of the open step below.
      std::string save = a;
      if (!EndsWith(save.c_str(), ".sd")) save.append(".sd");
      DeleteFileConfined(save.c_str());
    }
    if (ArgGiven(kKwFolder)) RemoveFolderConfined(c.c_str());
  }
  const char* params = ArgGiven(kKwParams) ? ArgStrValue(kKwParams) : "";
  // When both open keywords are given, this one wins and the command does not wait.
  if (ArgGiven(kKwOpen)) {
    if (!a.empty()) OpenThroughShell(a.c_str(), params);
  } else if (ArgGiven(kKwOpenWait) && !a.empty()) {
    WaitForOpenedProgram(OpenThroughShell(a.c_str(), params));
  }
  return 0;
}
