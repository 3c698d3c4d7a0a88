// Registers and indexes one pack made of arbitrary bytes, then reads every entry it lists.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_fuzz_common.h"
#include "platform/fake/fake_notice.h"
#include "platform/host_path.h"
#include "script/data/le_bytes.h"
#include "script/data/named_file.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_keys.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "support/writer/pack_writer.h"

// Each input becomes the only pack written by this target, so the path cache, pack directory,
// error state and recorded notices are cleared before indexing. When BuildPackDirectory accepts
// the file, its directory is parsed a second time here to get the entry names, and each name then
// goes through ReadNamedFile.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_pack::EnterScratchFolder("kx_pack_fuzz");
  if (!kxw::WriteBytesFile("a.kxp", std::vector<uint8_t>(data, data + size))) std::abort();
  ForgetHostPathCache();
  ResetPackDirectory();
  ResetErrorReporting();
  TheFakeNotices.Take();
  if (BuildPackDirectory() == 0) {
    std::vector<PackDirectoryEntry> entries;
    PackFile file;
    if (OpenPackFile(&file, "a.kxp") == 0) {
      // A file of 32 bytes or fewer gives an empty buffer; the unsigned subtraction would
      // otherwise wrap.
      std::vector<uint8_t> directory(FileLength(&file) > 32 ? FileLength(&file) - 32 : 0);
      if (SeekToAppendedPack(&file, 32) == 0 && ReadBytes(&file, directory.data(), directory.size()) == 0 &&
          size >= 12) {
        // Reads input bytes 8 to 11, hence the size test of 12 above.
        const uint32_t count = LoadU32(data + 8);
        ParsePackDirectory(directory.data(), static_cast<uint32_t>(directory.size()), count, &entries);
      }
      CloseFile(&file);
    }
    for (const PackDirectoryEntry& e : entries) {
      FileSource source{};
      if (ReadNamedFile(&source, e.name.c_str(), 1, 1) == 0) std::free(source.data);
    }
  }
  StopFlag.store(0);
  return 0;
}
