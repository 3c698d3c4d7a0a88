/*
 * Assembles a runnable copy of a program with extra data at its tail. The source file is read
 * whole and cut at its ELF image length, which drops whatever followed the image, then the trailer
 * and the pack are added in that order and the result is written once.
 */
#include "support/writer/appended_writer.h"

#include "support/writer/bytes.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/self_image.h"
#include "support/writer/pack_writer.h"

namespace kxw {

namespace {}  // namespace

std::vector<uint8_t> AppendedTrailer(const AppendedOptions& o) {
  std::vector<uint8_t> out(o.magic.begin(), o.magic.end());
  // A shorter magic is padded with zeros and a longer one cut, so the block length always starts
  // at offset 4.
  out.resize(4, 0);
  // A 10-byte preview with a gap of 6 gives 16 + 10 + 6 = 32. An override changes this field
  // alone, not the bytes that follow.
  const uint32_t length =
      o.override_block_length ? o.block_length : 16u + static_cast<uint32_t>(o.preview.size()) + o.gap;
  PutU32(&out, length);
  PutU32(&out, static_cast<uint32_t>(o.preview.size()));
  PutU32(&out, 0);
  out.insert(out.end(), o.preview.begin(), o.preview.end());
  out.resize(out.size() + o.gap, 0);
  return out;
}

bool WriteProgramWithPack(const std::string& program, const std::string& out, const std::vector<uint8_t>& pack,
                          const AppendedOptions& o) {
  std::ifstream in(program, std::ios::binary);
  if (!in) return false;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint32_t image = ElfImageLength(program.c_str());
  if (image == 0 || image > bytes.size()) return false;
  bytes.resize(image);
  const std::vector<uint8_t> trailer = AppendedTrailer(o);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  bytes.insert(bytes.end(), pack.begin(), pack.end());
  if (!WriteBytesFile(out, bytes)) return false;
  return chmod(out.c_str(), 0755) == 0;
}

}  // namespace kxw
