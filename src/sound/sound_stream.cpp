/*
 * Feeds playing channels from a file image in memory through a device buffer of two halves, each
 * one second long. A load request reads the image and opens the channel. From then on
 * SoundRefillBuffers compares the device's write position with the halves and has SoundFillHalf
 * decode one second into staging and copy it to the half that position is not in. The stream
 * position, the carried bytes and the remaining lead-in silence pass from one fill to the next, so
 * a seek must not run in the middle of another fill.
 */
#include "sound/sound_stream.h"

#include <cstdlib>
#include <cstring>

#include "script/data/named_file.h"
#include "script/vm/stop_flag.h"
#include "sound/sound_ogg.h"
#include "sound/sound_params.h"
#include "sound/sound_ring.h"
#include "sound/sound_silent.h"
#include "sound/sound_state.h"
#include "sound/sound_wav.h"

namespace {

constexpr int32_t kPieceBytes = 4096;

uint8_t SilenceByte(const SoundChannel* c) { return c->format.bits_per_sample == 8 ? 0x80 : 0; }

// The seek rule shared by start positions, loop starts and resumes; `vf` is the open Ogg decoder.
int32_t SeekMs(SoundChannel* c, int64_t ms, OggVorbis_File* vf) {
  // A position at or past the end moves to 10 ms before it, which leaves some data to play.
  if (ms >= c->length_ms) ms = c->length_ms - 10;
  const int64_t bps = static_cast<int64_t>(c->bytes_per_second);
  if (ms < 0) {
    // A negative position is a delay of silence before the data.
    const int64_t s = c->lead_in_silence + (-ms) * bps / 1000;
    // Cut to whole blocks, or the samples after the silence would be split. At 176400 bytes/s and
    // block 4, -500 ms gives 88200 bytes.
    c->lead_in_silence = s - s % c->format.block_align;
  }
  // Stays negative for a delay: -500 ms gives -88200, and the silence counts up to 0 just as the
  // data begins.
  c->stream_position = ms * bps / 1000;
  if (ms < 0) ms = 0;
  if (c->source_type == kSoundSourceOgg) return OggSeekMs(c, vf, ms);
  WavSeekMs(c, ms);
  return 0;
}

// Runs the fill loop of one half into the staging buffer; the decoder is open for Ogg.
int32_t FillStaging(SoundChannel* c, OggVorbis_File* vf) {
  const int64_t half = static_cast<int64_t>(c->bytes_per_second);
  const int64_t block = c->format.block_align;
  uint8_t* staging = c->staging;
  if (c->carry_bytes > 0) std::memcpy(staging, c->carry, c->carry_bytes);
  // Carried bytes fill the half but do not count as produced, because the previous fill already
  // added them to stream_position.
  int64_t f = c->carry_bytes;
  int64_t produced = 0;     // since the last seek
  bool looped = false;      // a loop seek happened in this fill
  bool progressed = false;  // bytes produced since that seek
  while (f < half) {
    if (c->lead_in_silence > 0) {
      const int64_t n = c->lead_in_silence < half - f ? c->lead_in_silence : half - f;
      std::memset(staging + f, SilenceByte(c), n);
      c->lead_in_silence -= n;
      f += n;
      produced += n;
      progressed = true;
      continue;
    }
    const int64_t end = static_cast<int64_t>(c->loop_end_ms) * static_cast<int64_t>(c->bytes_per_second) / 1000;
    const int64_t at = c->stream_position + produced;
    // Near the loop end the piece shrinks to whole blocks: 10 bytes left with block 4 gives 8.
    // Past the end it is zero or negative, nothing is read, and the code below treats that as the
    // end.
    int64_t piece = at + kPieceBytes < end ? kPieceBytes : (end - at) - (end - at) % block;
    int32_t got = 0;
    if (c->source_type == kSoundSourceOgg) {
      // Fewer than 32 bytes before the loop end are not decoded; got stays 0 and the pass ends
      // there.
      if (piece >= 32) got = OggReadPiece(vf, staging + f, static_cast<int32_t>(piece));
      if (got < 0) {
        if (got == OV_HOLE) return -90001;
        if (got == OV_EBADLINK) return -90002;
        return got;
      }
    } else if (piece > 0) {
      got = WavReadPiece(c, staging + f, static_cast<int32_t>(piece));
    }
    if (got > 0) {
      f += got;
      produced += got;
      progressed = true;
      continue;
    }
    // The loop end or the end of the data. A loop that gave nothing since its last seek would never
    // fill the half: it ends like the last pass.
    const bool stuck = looped && !progressed;
    // A count of 0 loops without end. Otherwise it is the number of passes left: 3 becomes 2, then
    // 1, and the pass at 1 ends in silence.
    if (!stuck && (c->decoder_loop_count == 0 || c->decoder_loop_count >= 2)) {
      if (c->decoder_loop_count != 0) --c->decoder_loop_count;
      // An empty or reversed loop range restarts from the beginning of the sound.
      if (c->loop_start_ms >= c->loop_end_ms) c->loop_start_ms = 0;
      c->stream_position += produced;
      // SeekMs sets stream_position afresh, so bytes from before the seek must not be added to it
      // again.
      produced = 0;
      if (SeekMs(c, c->loop_start_ms, vf) != 0) return -2020;
      looped = true;
      progressed = false;
      continue;
    }
    std::memset(staging + f, SilenceByte(c), half - f);
    f = half;
  }
  c->stream_position += produced;
  // A piece may run past the half by at most 4095 bytes, which fits both the spare room in staging
  // and the carry buffer. They open the next half.
  c->carry_bytes = static_cast<int32_t>(f - half);
  if (c->carry_bytes > 0) std::memcpy(c->carry, staging + half, c->carry_bytes);
  return 0;
}

}  // namespace

// The caller supplies the error code for each failure. Whatever was allocated before a failure
// stays in the channel.
int32_t OpenStreamBuffers(SoundChannel* c, int32_t carry_exists, int32_t carry_alloc, int32_t staging_exists,
                          int32_t staging_alloc, int32_t create_failed) {
  c->buffer_size = static_cast<uint32_t>(2 * c->bytes_per_second);
  if (c->carry) return carry_exists;
  c->carry = static_cast<uint8_t*>(std::malloc(kPieceBytes));
  if (!c->carry) return carry_alloc;
  if (c->staging) return staging_exists;
  // A format no buffer can play is refused as the buffer's creation would refuse it, before its
  // staging buffer is sized from it: a header can announce gigabytes a second.
  if (!AudioFormatAccepted(&c->format)) return create_failed;
  // Room for one half plus one piece, since the last read may start just before the half is full.
  c->staging = static_cast<uint8_t*>(std::calloc(1, c->buffer_size / 2 + kPieceBytes));
  if (!c->staging) return staging_alloc;
  // Without an open device the channel gets no buffer and still succeeds; SoundWriteHalf then
  // skips the copy.
  if (SoundDeviceOpen && AudioBufferCreate(&c->format, c->buffer_size, &c->buffer) != 0) return create_failed;
  return 0;
}

// The channel must hold no image yet, as the new pointer would overwrite the old one. The image
// stays in the channel after the open.
int32_t SoundLoadFileImage(SoundChannel* c, int64_t order_key) {
  if (c->file_image) return -1010;
  if (order_key == kKeepAliveOrderKey) {
    c->file_image = static_cast<uint8_t*>(std::malloc(kSilentWavSize));
    if (!c->file_image) return -1020;
    WriteSilentWav(c->file_image);
    c->image_size = kSilentWavSize;
  } else {
    FileSource source = {};
    if (ReadNamedFile(&source, c->file_name, 0, 1) != 0) return -1020;
    c->file_image = source.data;
    c->image_size = source.size;
  }
  return SoundChannelOpen(c);
}

int32_t SoundChannelOpen(SoundChannel* c) {
  if (!SoundEnabled) return 0;
  if (c->source_type == kSoundSourceOgg) return OpenOggChannel(c);
  if (c->source_type == kSoundSourceWav) return OpenWavChannel(c);
  return 0;
}

namespace {

// Seeks on a decoder of its own, closed again; the seek's own result does not count.
int32_t OggSeekStart(SoundChannel* c, int64_t ms) {
  OggVorbis_File vf;
  if (OggOpenDecoder(c, &vf) < 0) return -2010;
  SeekMs(c, ms, &vf);
  ov_clear(&vf);
  return 0;
}

// The decoder's sample position is recorded only after a complete fill. A failed one drops the
// decoder, so that no later fill continues from a half-read state.
int32_t OggFillHalf(SoundChannel* c) {
  int32_t result;
  OggVorbis_File* vf = OggFillDecoder(c, &result);
  if (!vf) return result;
  result = FillStaging(c, vf);
  if (result == 0) {
    c->decoder_position = ov_pcm_tell(vf);
  } else {
    OggDropDecoder(c);
  }
  return result;
}

int32_t WavFillHalf(SoundChannel* c) { return FillStaging(c, nullptr); }

// The staged half into the device buffer at the write offset.
int32_t SoundWriteHalf(SoundChannel* c) {
  if (c->buffer &&
      AudioBufferWrite(c->buffer, c->write_offset, c->staging, static_cast<uint32_t>(c->bytes_per_second)) != 0) {
    return -3030;
  }
  return 0;
}

}  // namespace

int32_t SoundSeekStart(SoundChannel* c, int64_t ms) {
  if (c->source_type == kSoundSourceWav) return SeekMs(c, ms, nullptr);
  if (c->source_type != kSoundSourceOgg) return 0;
  return OggSeekStart(c, ms);
}

// The caller sets write_offset first: it selects the half that is overwritten. Nothing reaches the
// device when the decoding fails.
int32_t SoundFillHalf(SoundChannel* c) {
  if (!c->staging || !c->carry || c->bytes_per_second == 0) return -3030;
  const int32_t result = c->source_type == kSoundSourceOgg ? OggFillHalf(c) : WavFillHalf(c);
  if (result != 0) return result;
  return SoundWriteHalf(c);
}

// Walks siblings and, through recursion, their children. The first error ends the whole walk, so
// later nodes get no refill in that cycle.
int32_t SoundRefillBuffers(ObjectTreeNode* first) {
  const int64_t now_stopping = StopFlag.load(std::memory_order_relaxed);
  for (ObjectTreeNode* node = first; node; node = node->next_sibling) {
    SoundChannel* c = SoundChannelOf(node);
    const int8_t state = c ? c->state.load(std::memory_order_relaxed) : kSoundIdle;
    if (state != kSoundIdle) {
      if (now_stopping) {
        SoundTurnDown(node);
        // Going idle also releases a thread that polls in WaitSoundChannelIdle.
        c->state.store(kSoundIdle, std::memory_order_release);
      } else if (state >= kSoundFading && !c->paused && !SoundsPaused && c->pause_time == 0 &&
                 !SoundNodeHasPausedAncestor(node)) {
        if (!c->buffer) return -330;
        uint32_t play = 0;
        uint32_t write = 0;
        if (AudioBufferGetPosition(c->buffer, &play, &write) != 0) return -340;
        const uint32_t half = static_cast<uint32_t>(c->bytes_per_second);
        bool fill = false;
        // half_flag makes each half fill once per crossing instead of every cycle. With halves of
        // 176400 bytes, flag 1 and write position 100 fill from offset 176400 and set flag 2; the
        // next fill waits until the position is above 176400 and goes to offset 0.
        if (c->half_flag == 1 && write < half) {
          c->half_flag = 2;
          c->write_offset = half;
          fill = true;
        } else if (c->half_flag == 2 && write > half) {
          c->half_flag = 1;
          c->write_offset = 0;
          fill = true;
        }
        if (fill) {
          const int32_t r = SoundFillHalf(c);
          if (r != 0) return r;
        }
      }
    }
    // Children are visited whatever the folder's own channel state is.
    if (node->is_folder && node->first_child) {
      const int32_t r = SoundRefillBuffers(node->first_child);
      if (r != 0) return r;
    }
  }
  return 0;
}

int32_t SoundReqLoad(uint32_t entry) {
  ObjectTreeNode* node = SoundRequestRing.node[entry];
  SoundChannel* c = SoundChannelOf(node);
  if (!c) return 1;
  if (c->state.load(std::memory_order_relaxed) != kSoundIdle) {
    SoundMute(node);
    SoundChannelRelease(c);
    c->state.store(kSoundIdle, std::memory_order_release);
    // A busy channel is only released in this cycle. The 0 keeps the request in the ring, and its
    // next run finds the channel idle and loads.
    return 0;
  }
  std::strncpy(c->file_name, SoundRequestRing.name[entry], kSoundFileNameSize - 1);
  c->file_name[kSoundFileNameSize - 1] = '\0';
  c->decoder_loop_count = 0;
  // Playback begins in the first half, so the first refill must go to the second.
  c->half_flag = 1;
  c->pan = 256;
  c->speed = 256;
  c->start_ms = 0;
  c->loop_start_ms = 0;
  c->loop_end_ms = 0;
  c->bytes_played = 0;
  const int32_t r = SoundLoadFileImage(c, node->order_key);
  if (r < 0) return r;
  // Stored last with release order, so a thread that reads this state with acquire also sees the
  // fields set above.
  c->state.store(kSoundLoaded, std::memory_order_release);
  return 1;
}

int32_t SoundReqStop(uint32_t entry) {
  ObjectTreeNode* node = SoundRequestRing.node[entry];
  SoundChannel* c = SoundChannelOf(node);
  if (!c || c->state.load(std::memory_order_relaxed) == kSoundIdle) return 1;
  c->file_name[0] = '\0';
  SoundMute(node);
  SoundChannelRelease(c);
  // Set after the release has returned, because a waiter takes idle as the sign that the stop is
  // finished.
  c->state.store(kSoundIdle, std::memory_order_release);
  return 1;
}
