#include "sound/sound_channel.h"

#include <cstdlib>
#include <new>

#include "script/errors/error_report.h"
#include "sound/sound_ogg.h"
#include "sound/sound_state.h"

SoundChannel* CreateSoundChannel(ObjectTreeNode* node) {
  if (!node) return nullptr;
  void* memory = std::calloc(1, sizeof(SoundChannel));
  if (!memory) {
    RaiseError(100010, 1);
    return nullptr;
  }
  auto* c = new (memory) SoundChannel{};
  c->audible = 1;
  c->pan = 256;
  c->volume = 256;
  c->fade_target = 256;
  c->previous_target = 256;
  node->payload = c;
  return c;
}

void FreeSoundChannel(SoundChannel* channel) {
  if (!channel) return;
  OggDropDecoder(channel);
  channel->~SoundChannel();
  std::free(channel);
}

void SoundChannelDropBuffer(SoundChannel* c) {
  if (c->buffer) {
    if (SoundDeviceOpen) AudioBufferStop(c->buffer);
    AudioBufferRelease(c->buffer);
    c->buffer = nullptr;
  }
  std::free(c->staging);
  c->staging = nullptr;
  std::free(c->carry);
  c->carry = nullptr;
}

void SoundChannelRelease(SoundChannel* c) {
  SoundChannelDropBuffer(c);
  OggDropDecoder(c);
  std::free(c->file_image);
  c->file_image = nullptr;
  c->data = nullptr;
  c->start_ms = 0;
  c->loop_start_ms = 0;
  // A released channel is not paused: the pause time belonged to the buffer it no longer has. Kept, it
  // would make the next play's buffer look dropped, so nothing refills or tracks it, and a resume would
  // open the channel over its live buffers.
  c->pause_time = 0;
}
