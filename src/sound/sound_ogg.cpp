/*
 * Lets libvorbisfile decode a channel's in-memory image through callbacks that share the channel's
 * one read position. Opening a file uses a temporary decoder to learn format and length, then
 * prepares the stream buffers. Filling uses the decoder kept in the channel, as it stands while
 * its PCM position equals decoder_position and after a seek otherwise.
 */
#include "sound/sound_ogg.h"

#include <cstdlib>
#include <cstring>

#include "sound/sound_stream.h"

namespace {

size_t MemRead(void* out, size_t size, size_t count, void* source) {
  auto* c = static_cast<SoundChannel*>(source);
  // At or past the end this answers 0, which the library takes as the end of the file.
  if (c->read_position < 0 || c->read_position >= c->image_size) return 0;
  size_t n = size * count;
  const size_t left = c->image_size - static_cast<size_t>(c->read_position);
  if (n > left) n = left;
  std::memcpy(out, c->file_image + c->read_position, n);
  c->read_position += static_cast<int64_t>(n);
  // The library reads bytes (size 1); the count of whole items is what fread would answer.
  return size ? n / size : 0;
}

int MemSeek(void* source, ogg_int64_t offset, int origin) {
  auto* c = static_cast<SoundChannel*>(source);
  int64_t to;
  switch (origin) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = c->read_position + offset; break;
    case SEEK_END: to = static_cast<int64_t>(c->image_size) + offset; break;
    default: return -1;
  }
  // Positions outside the image are refused rather than wrapped.
  if (to < 0 || to > c->image_size) return -1;
  c->read_position = to;
  return 0;
}

// ov_clear calls this, but the image belongs to the channel and outlives the decoder, so nothing
// is freed.
int MemClose(void*) { return 1; }

long MemTell(void* source) { return static_cast<long>(static_cast<SoundChannel*>(source)->read_position); }

const ov_callbacks kMemCallbacks = {MemRead, MemSeek, MemClose, MemTell};

}  // namespace

void OggDropDecoder(SoundChannel* c) {
  if (!c->ogg) return;
  ov_clear(c->ogg);
  std::free(c->ogg);
  c->ogg = nullptr;
}

int OggOpenDecoder(SoundChannel* c, OggVorbis_File* vf) {
  OggDropDecoder(c);
  c->read_position = 0;
  return ov_open_callbacks(c, vf, nullptr, 0, kMemCallbacks);
}

int32_t OpenOggChannel(SoundChannel* c) {
  OggVorbis_File vf;
  if (OggOpenDecoder(c, &vf) < 0) return -1030;
  int32_t result = 0;
  const vorbis_info* info = nullptr;
  if (!ov_seekable(&vf)) {
    result = -1040;
  } else if (ov_streams(&vf) != 1) {
    result = -1045;
  } else if ((info = ov_info(&vf, -1)) == nullptr || info->channels < 1 || info->rate < 1) {
    result = -1050;
  }
  if (result != 0) {
    ov_clear(&vf);
    return result;
  }
  const double total = ov_time_total(&vf, -1);
  c->length_ms = total > 0 ? static_cast<int64_t>(total * 1000.0) : 0;
  c->loop_end_ms = static_cast<int32_t>(c->length_ms);
  AudioFormat& f = c->format;
  f.format_tag = 1;
  f.channels = static_cast<uint16_t>(info->channels);
  f.samples_per_sec = static_cast<uint32_t>(info->rate);
  f.bits_per_sample = 16;
  // Two bytes for each channel: 44100 Hz stereo gives a block of 4 and 176400 bytes per second.
  f.block_align = static_cast<uint16_t>(f.channels * 2);
  f.avg_bytes_per_sec = f.samples_per_sec * f.block_align;
  // info belongs to the decoder, so the format is copied out before this clears it.
  ov_clear(&vf);
  c->bytes_per_second = static_cast<uint64_t>(f.block_align) * f.samples_per_sec;
  return OpenStreamBuffers(c, -1060, -1070, -1080, -1090, -1120);
}

OggVorbis_File* OggFillDecoder(SoundChannel* c, int32_t* error) {
  if (c->ogg && ov_pcm_tell(c->ogg) == c->decoder_position) return c->ogg;
  if (!c->ogg) {
    auto* vf = static_cast<OggVorbis_File*>(std::malloc(sizeof(OggVorbis_File)));
    if (!vf || OggOpenDecoder(c, vf) < 0) {
      // The channel takes over vf only after a successful open, so on failure it is freed here.
      std::free(vf);
      *error = -3010;
      return nullptr;
    }
    c->ogg = vf;
  }
  if (ov_pcm_seek(c->ogg, c->decoder_position) != 0) {
    // A decoder that failed to seek is not kept; the next fill opens a new one.
    OggDropDecoder(c);
    *error = -3020;
    return nullptr;
  }
  return c->ogg;
}

int32_t OggSeekMs(SoundChannel* c, OggVorbis_File* vf, int64_t ms) {
  if (ov_time_seek(vf, static_cast<double>(ms) / 1000.0) != 0) return -2020;
  c->decoder_position = ov_pcm_tell(vf);
  return 0;
}

int32_t OggReadPiece(OggVorbis_File* vf, uint8_t* out, int32_t length) {
  int bitstream = 0;
  // The 0, 2 and 1 ask for little-endian, 16-bit, signed samples. One call may give fewer bytes
  // than asked for.
  return static_cast<int32_t>(ov_read(vf, reinterpret_cast<char*>(out), length, 0, 2, 1, &bitstream));
}
