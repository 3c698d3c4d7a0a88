// Damages a well-formed pack (stored and compressed entries with recovery records) at places the
// input chooses, then reads every entry: the reader must repair, refuse or read, never misbehave.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pack_fuzz_common.h"
#include "platform/fake/fake_notice.h"
#include "platform/host_path.h"
#include "script/data/named_file.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_keys.h"
#include "script/errors/error_report.h"
#include "script/vm/stop_flag.h"
#include "support/writer/pack_writer.h"

namespace {

const char* const kNames[] = {"stored.bin", "packed.bin", "small.txt", "packed2.bin"};

const kxw::PackImage& CleanPack() {
  static const kxw::PackImage image = [] {
    std::vector<uint8_t> data(5000);
    uint32_t x = 3;
    for (size_t i = 0; i < data.size(); ++i) {
      x = x * 1103515245u + 12345u;
      data[i] = static_cast<uint8_t>((x >> 16) % 13 + i % 5);
    }
    return kxw::BuildPack(
        {kxw::PackEntrySpec{kNames[0], data, false}, kxw::PackEntrySpec{kNames[1], data, true},
         kxw::PackEntrySpec{kNames[2], std::vector<uint8_t>(7, 'a'), false},
         kxw::PackEntrySpec{kNames[3], std::vector<uint8_t>(data.begin(), data.begin() + 2100), true}});
  }();
  return image;
}

}  // namespace

// Input: records of 5 bytes: a 24-bit position (scaled into the pack, past the header), an
// operation byte and a value byte. Operations: XOR a byte, set a byte, or cut the file there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_pack::EnterScratchFolder("kx_read_fuzz");
  std::vector<uint8_t> pack = CleanPack().bytes;
  for (size_t at = 0; at + 5 <= size; at += 5) {
    const uint32_t raw = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
    const size_t pos = 32 + raw % (pack.size() - 32);
    switch (data[at + 3] % 8) {
      case 0: pack.resize(pos); break;
      case 1: pack[pos] = data[at + 4]; break;
      default: pack[pos] ^= data[at + 4] ? data[at + 4] : 1; break;
    }
    if (pack.size() <= 32) break;
  }
  if (!kxw::WriteBytesFile("a.kxp", pack)) std::abort();
  ForgetHostPathCache();
  ResetPackDirectory();
  ResetErrorReporting();
  TheFakeNotices.Take();
  if (BuildPackDirectory() == 0) {
    for (const char* name : kNames) {
      FileSource source{};
      if (ReadNamedFile(&source, name, 1, 1) == 0) std::free(source.data);
    }
  }
  StopFlag.store(0);
  return 0;
}
