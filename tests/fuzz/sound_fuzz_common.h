// Runs a sound file image through a channel as the sound thread would: open, then a start seek and two
// fills with loop points, loop count and start taken from the input's first 8 bytes. No device: the
// fills go to the staging buffer only.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/sound_channel.h"
#include "sound/sound_state.h"
#include "sound/sound_stream.h"

namespace fuzz_sound {

inline int16_t Le16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

inline int Run(int8_t source_type, const uint8_t* data, size_t size) {
  if (size < 8 || size > (1u << 24)) return 0;
  SoundEnabled = 1;
  SoundChannel c{};
  c.source_type = source_type;
  c.image_size = static_cast<uint32_t>(size - 8);
  c.file_image = static_cast<uint8_t*>(std::malloc(c.image_size ? c.image_size : 1));
  if (!c.file_image) return 0;
  std::memcpy(c.file_image, data + 8, c.image_size);
  if (SoundChannelOpen(&c) == 0) {
    c.loop_start_ms = Le16(data);
    if (Le16(data + 2) < c.loop_end_ms) c.loop_end_ms = Le16(data + 2);
    c.decoder_loop_count = data[4] % 4;
    c.half_flag = 1;
    if (SoundSeekStart(&c, Le16(data + 6)) == 0) {
      c.write_offset = 0;
      if (SoundFillHalf(&c) == 0) {
        c.write_offset = static_cast<uint32_t>(c.bytes_per_second);
        SoundFillHalf(&c);
      }
    }
  }
  SoundChannelRelease(&c);
  return 0;
}

}  // namespace fuzz_sound
