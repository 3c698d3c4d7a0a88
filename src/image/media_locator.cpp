#include "image/media_locator.h"

#include <cstring>

#include "script/data/file_probes.h"
#include "script/data/pack_file.h"
#include "script/object_tree.h"
#include "script/vm/compiled_files.h"

const uint8_t* const ImageExtOrder = EngineConfig.image_ext_order;
const uint8_t* const SoundExtOrder = EngineConfig.sound_ext_order;

namespace {

constexpr int kImageOrderBytes = 4;
constexpr int kSoundOrderBytes = 2;
constexpr size_t kExtLength = 4;

const char* const kImageExts[] = {".png", ".bmp", ".jpg", ".gif"};  // order bytes 1..4
const char* const kSoundExts[] = {".ogg", ".wav"};                  // order bytes 1..2
const char* const kKnownImageExts[] = {".bmp", ".png", ".jpg", ".gif"};
const char* const kKnownSoundExts[] = {".wav", ".ogg"};

// Lower-cased already. The ending only counts when it starts a character of its own, not the
// second byte of a two-byte one.
bool HasKnownExtension(const char* name, size_t length, uint8_t kind) {
  if (length < kExtLength) return false;
  size_t i = 0;
  while (i < length - kExtLength) i += 1 + LeadByteTable[static_cast<uint8_t>(name[i])];
  if (i != length - kExtLength) return false;
  const char* ending = name + i;
  if (kind == kMediaImage) {
    for (const char* e : kKnownImageExts) {
      if (std::memcmp(ending, e, kExtLength) == 0) return true;
    }
  } else {
    for (const char* e : kKnownSoundExts) {
      if (std::memcmp(ending, e, kExtLength) == 0) return true;
    }
  }
  return false;
}

// The probes in the locator's order for one candidate: > 0 found (the source kind), 0 not found,
// < 0 a probe failed.
int ProbeCandidate(FileSource* source, const char* candidate) {
  *source = FileSource{};
  int r = FindInRuntimeLists(source, candidate);
  if (r == 0) r = FindInNameList(source, candidate);
  // A pack appended to the program wins over loose files; otherwise loose files win.
  if (AppendedPack.appended) {
    if (r == 0) r = FindInPackIndex(source, candidate);
    if (r == 0) r = ProbeDiskFile(source, candidate, 1);
  } else {
    if (r == 0) r = ProbeDiskFile(source, candidate, 1);
    if (r == 0) r = FindInPackIndex(source, candidate);
  }
  if (r < 0) return r;
  return source->kind > 0 ? source->kind : 0;
}

}  // namespace

int LocateMediaFile(FileSource* source, char* found_name, const char* name, uint8_t kind) {
  found_name[0] = '\0';
  char base[kTreePathSize];
  if (ResolveTreePath(base, name, "", 1) < 0) return -1;
  ToLowerSjis(base);
  size_t length = 0;
  while (base[length]) {
    if (LeadByteTable[static_cast<uint8_t>(base[length])] && base[length + 1]) {
      length += 2;  // a second byte 0x2F is part of the character, not a separator
      continue;
    }
    if (base[length] == '/') base[length] = '\\';
    ++length;
  }

  // A resolved name holds at most kTreePathSize - 1 bytes, so one extension more always fits.
  static_assert(kTreePathSize - 1 + kExtLength < kMediaNameSize);
  if (HasKnownExtension(base, length, kind)) {
    std::memcpy(found_name, base, length + 1);
    const int r = ProbeCandidate(source, found_name);
    if (r < 0) return -1;
    return r > 0 ? 0 : 1;
  }

  const uint8_t* order = kind == kMediaImage ? ImageExtOrder : SoundExtOrder;
  const int order_bytes = kind == kMediaImage ? kImageOrderBytes : kSoundOrderBytes;
  const char* const* exts = kind == kMediaImage ? kImageExts : kSoundExts;
  for (int i = 0; i < order_bytes; ++i) {
    if (order[i] < 1 || order[i] > order_bytes) continue;
    std::memcpy(found_name, base, length);
    std::memcpy(found_name + length, exts[order[i] - 1], kExtLength + 1);
    const int r = ProbeCandidate(source, found_name);
    if (r < 0) return -1;
    if (r > 0) return 0;
  }
  return 1;
}
