/*
 * Plays PCM straight from the file image in memory. OpenWavChannel must succeed first, since
 * seeking and reading rely on the data pointer, size and byte rate it sets. The pointer leads into
 * the image, so the image has to stay allocated while the channel is read. WavSeekMs places
 * decoder_position and WavReadPiece moves it on.
 */
#include "sound/sound_wav.h"

#include <cstdlib>
#include <cstring>

#include "sound/sound_state.h"
#include "sound/sound_stream.h"

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool IdIs(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

int32_t FindWavChunks(const uint8_t* image, uint32_t size, WavImageInfo* info) {
  *info = {};
  if (!image || size == 0) return -10030;
  if (size < 12 || !IdIs(image, "RIFF")) return -10040;
  if (!IdIs(image + 8, "WAVE")) return -10050;
  // Chunks are walked within the RIFF chunk and the image, whichever ends first (64-bit, so a huge
  // declared size cannot wrap).
  uint64_t end = static_cast<uint64_t>(Le32(image + 4)) + 8;
  if (end > size) end = size;
  uint64_t at = 12;
  if (at + 8 > end || !IdIs(image + at, "fmt ")) return -10060;
  const uint32_t fmt_size = Le32(image + at + 4);
  // The format block is read zero-padded to at least 18 bytes.
  uint8_t fmt[18] = {};
  const uint64_t fmt_avail = end - (at + 8);
  uint64_t fmt_read = fmt_size < 18 ? fmt_size : 18;
  if (fmt_read > fmt_avail) fmt_read = fmt_avail;
  std::memcpy(fmt, image + at + 8, fmt_read);
  // A chunk of odd size is followed by one padding byte. A 16-byte format puts the next chunk at
  // 12 + 8 + 16 = 36, a 17-byte one at 38.
  at += 8 + static_cast<uint64_t>(fmt_size) + (fmt_size & 1);
  uint64_t data_at = 0;
  uint64_t data_size = 0;
  for (;;) {
    // Each turn moves on by at least 8 bytes, so the walk ends even on chunks of size 0.
    if (at + 8 > end) return -10070;
    const uint32_t chunk_size = Le32(image + at + 4);
    if (IdIs(image + at, "data")) {
      data_at = at + 8;
      data_size = chunk_size;
      break;
    }
    at += 8 + static_cast<uint64_t>(chunk_size) + (chunk_size & 1);
  }
  if (Le16(fmt) != 1) return -10200;
  if (fmt_size < 14) return -10090;
  AudioFormat& f = info->format;
  f.format_tag = 1;
  f.channels = Le16(fmt + 2);
  f.samples_per_sec = Le32(fmt + 4);
  f.avg_bytes_per_sec = Le32(fmt + 8);
  f.block_align = Le16(fmt + 12);
  f.bits_per_sample = Le16(fmt + 14);
  // Later divisions by the block size and the byte rate depend on these being non-zero.
  if (f.channels == 0 || f.samples_per_sec == 0 || f.block_align == 0) return -10090;
  // 16-bit stereo needs 2 * ((16 + 7) / 8) = 4 bytes a block.
  if (f.block_align != f.channels * ((f.bits_per_sample + 7) / 8)) return -10090;
  // The data stays inside the image and is whole blocks.
  if (data_at + data_size > size) data_size = size - data_at;
  data_size -= data_size % f.block_align;
  info->data_offset = static_cast<uint32_t>(data_at);
  info->data_size = static_cast<uint32_t>(data_size);
  return 0;
}

int32_t OpenWavChannel(SoundChannel* c) {
  WavImageInfo info;
  const int32_t parsed = FindWavChunks(c->file_image, c->image_size, &info);
  if (parsed != 0) return parsed;
  c->data = c->file_image + info.data_offset;
  c->data_size = info.data_size;
  c->format = info.format;
  // Worked out from the checked fields, not from the file's own avg_bytes_per_sec. At 176400 bytes
  // a second, 88200 bytes of data last 500 ms.
  c->bytes_per_second = static_cast<uint64_t>(info.format.block_align) * info.format.samples_per_sec;
  // In 64 bits and from bytes, so that a sound shorter than a second keeps its length.
  c->length_ms = static_cast<int64_t>(static_cast<uint64_t>(info.data_size) * 1000 / c->bytes_per_second);
  c->loop_end_ms = static_cast<int32_t>(c->length_ms);
  return OpenStreamBuffers(c, -10500, -10510, -10520, -10530, -10560);
}

void WavSeekMs(SoundChannel* c, int64_t ms) {
  const uint32_t block = c->format.block_align;
  int64_t offset = ms * static_cast<int64_t>(c->bytes_per_second) / 1000;
  // Starting inside a block would mix up channels or sample bytes. At 176400 bytes a second and
  // 4-byte blocks, 333 ms is byte 58741, rounded down to 58740.
  offset -= offset % block;
  // A seek past the end lands on the last block, or on 0 when there is no data.
  if (offset >= c->data_size) offset = c->data_size >= block ? c->data_size - block : 0;
  c->decoder_position = offset;
}

int32_t WavReadPiece(SoundChannel* c, uint8_t* out, int32_t length) {
  if (length <= 0 || c->decoder_position < 0 || c->decoder_position >= c->data_size) return 0;
  const int64_t left = c->data_size - c->decoder_position;
  const int32_t n = left < length ? static_cast<int32_t>(left) : length;
  std::memcpy(out, c->data + c->decoder_position, n);
  c->decoder_position += n;
  return n;
}
