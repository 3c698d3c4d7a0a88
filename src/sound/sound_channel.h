// The record every node of the sound tree carries: one sound file whole in memory, one streaming
// buffer of two seconds, the decoder's position and every playback parameter. Everything but the
// state byte and the fields named below is read and written on the sound thread under the sound lock.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/audio_device.h"
#include "script/object_tree.h"

constexpr int kSoundFileNameSize = 260;

// Channel states.
constexpr int8_t kSoundIdle = 0;
constexpr int8_t kSoundLoaded = 1;
constexpr int8_t kSoundFading = 2;
constexpr int8_t kSoundPlaying = 3;
constexpr int8_t kSoundFadingOut = 4;

// Source types.
constexpr int8_t kSoundSourceNone = 0;
constexpr int8_t kSoundSourceOgg = 1;
constexpr int8_t kSoundSourceWav = 2;

// The order key of the silent keep-alive node, whose load takes the built-in silent sound.
constexpr int64_t kKeepAliveOrderKey = 999999999;

struct OggVorbis_File;

struct SoundChannel {
  char file_name[kSoundFileNameSize];
  int8_t source_type;
  int8_t audible;
  // Written under the lock; producers waiting for idle read it without the lock.
  std::atomic<int8_t> state;
  int8_t paused;
  // Written by the sound command under the lock and read by the position step.
  int32_t tracker_loop_count;
  int32_t passes_done;
  int32_t decoder_loop_count;
  int64_t bytes_played;
  int64_t length_ms;
  int32_t start_ms;
  int32_t loop_start_ms;
  uint32_t pause_time;
  int32_t loop_end_ms;
  int32_t pan;
  int32_t speed;
  int32_t volume;
  int32_t fade_from;
  int32_t fade_target;
  int32_t previous_target;
  int32_t fade_time;
  int32_t fade_rate;
  uint32_t fade_start;
  uint32_t fade_reached;
  uint8_t* file_image;
  uint8_t* staging;
  uint8_t* carry;
  uint32_t write_offset;
  uint32_t last_play_cursor;
  int64_t stream_position;  // bytes; negative while lead-in silence remains
  uint8_t half_flag;
  int64_t decoder_position;  // Ogg: PCM sample; WAV: byte offset in the data chunk
  int32_t carry_bytes;
  int64_t lead_in_silence;
  uint64_t bytes_per_second;
  AudioBuffer* buffer;
  int64_t read_position;  // the Ogg reader's position in the file image
  // The Ogg decoder kept open from one fill to the next, so that decoding goes on where it stopped
  // instead of parsing the headers and seeking again every second; null when none is open.
  OggVorbis_File* ogg;
  uint32_t image_size;
  const uint8_t* data;  // WAV: the data chunk's bytes inside the image
  uint32_t data_size;
  uint32_t buffer_size;
  AudioFormat format;
};

// Makes a channel with its initial values as `node`'s payload. Null for a null node; on a failed
// allocation raises 100010 (severity 1) and gives null.
SoundChannel* CreateSoundChannel(ObjectTreeNode* node);
// The channel of a sound node, or null.
inline SoundChannel* SoundChannelOf(const ObjectTreeNode* node) {
  return node ? static_cast<SoundChannel*>(node->payload) : nullptr;
}
// Frees a channel record (its buffers must have been released).
void FreeSoundChannel(SoundChannel* channel);

// Stops and frees the buffer, the staging and carry buffers and the file image; start, loop start and
// the pause time back to 0. The other fields stay.
void SoundChannelRelease(SoundChannel* channel);
// Stops and frees the buffer and the staging and carry buffers; the file image stays (a pause).
void SoundChannelDropBuffer(SoundChannel* channel);
