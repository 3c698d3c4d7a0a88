/*
 * Carries out ring requests on the channel of the node they name, and moves running sounds on. A
 * play sets up a fade, SoundUpdateFades moves the volume along it and changes the state, and
 * UpdateSoundPositions counts the bytes played to loop or end the sound. A pause drops the buffer
 * but keeps the byte position, from which a resume reopens the file. Volume, audibility and pauses
 * combine up the tree, stopping below the unnamed root. Callers must hold the sound lock, since
 * channel fields are used here without taking it.
 */
#include "sound/sound_params.h"

#include "platform/clock.h"
#include "script/vm/stop_flag.h"
#include "sound/sound_ring.h"
#include "sound/sound_state.h"
#include "sound/sound_stream.h"
#include "sound/sound_volume.h"

namespace {

// A parent with a name: every walk upward stops below the unnamed root.
const ObjectTreeNode* NamedParent(const ObjectTreeNode* node) {
  const ObjectTreeNode* p = node->parent;
  return p && p->name ? p : nullptr;
}

ObjectTreeNode* EntryNode(uint32_t entry) { return SoundRequestRing.node[entry]; }
SoundChannel* EntryChannel(uint32_t entry) { return SoundChannelOf(EntryNode(entry)); }
int32_t EntryValue(uint32_t entry) { return SoundRequestRing.parameter[entry]; }
bool Idle(const SoundChannel* c) { return c->state.load(std::memory_order_relaxed) == kSoundIdle; }
// Release order pairs with the acquire load of a thread that checks for idle without the lock.
void SetState(SoundChannel* c, int8_t s) { c->state.store(s, std::memory_order_release); }

// Volume change per ms times 1024, in 64 bits so that a large change over a short time cannot wrap.
int32_t FadeRate(int64_t delta, int32_t ms) {
  // From 0 to 256 in 1000 ms the rate is 262, so after 500 ms the volume is 500 * 262 / 1024 =
  // 127. A time of 0 gives the same rate as 1 ms.
  int64_t rate = ms == 0 ? delta * 1024 : delta * 1024 / ms;
  if (rate > INT32_MAX) rate = INT32_MAX;
  if (rate < INT32_MIN) rate = INT32_MIN;
  return static_cast<int32_t>(rate);
}

// The clock as a pause time: 0 means "not paused", so a clock reading of 0 is taken as 1.
uint32_t PauseStamp() {
  const uint32_t now = NowMs();
  return now ? now : 1;
}

// The play cursor's advance since the last read, as bytes played.
int32_t ReadPlayDelta(SoundChannel* c, int64_t* delta, int32_t no_buffer, int32_t cursor_failed) {
  if (!c->buffer) return no_buffer;
  uint32_t play = 0;
  if (AudioBufferGetPosition(c->buffer, &play, nullptr) != 0) return cursor_failed;
  // The buffer is circular, so a cursor behind the last one has wrapped: in 352800 bytes, going
  // from 350000 to 1000 is 3800 played. A whole extra lap would go unnoticed, so the cursor must
  // be read at least once per buffer length.
  int64_t d = static_cast<int64_t>(play) - c->last_play_cursor;
  if (play < c->last_play_cursor) d += c->buffer_size;
  c->last_play_cursor = play;
  *delta = d;
  return 0;
}

// Seek, fill the first half, mute, pan, play looping; then the fade-in toward the target.
int32_t StartSequence(ObjectTreeNode* node, SoundChannel* c, int32_t play_failed) {
  // The buffer made here is live whatever pause the channel went through before.
  c->pause_time = 0;
  if (c->start_ms >= c->loop_end_ms) c->start_ms = 0;
  int32_t r = SoundSeekStart(c, c->start_ms);
  if (r != 0) return r;
  c->bytes_played = c->stream_position;
  c->half_flag = 1;
  c->write_offset = 0;
  r = SoundFillHalf(c);
  if (r != 0) return r;
  // The buffer is filled and silenced before it plays, so nothing is heard ahead of the fade-in.
  SoundMute(node);
  SoundApplyPan(c, c->pan);
  if (!c->buffer) return -1;
  if (AudioBufferPlay(c->buffer, true) != 0) return play_failed;
  c->fade_from = 0;
  c->fade_rate = FadeRate(c->fade_target, c->fade_time);
  // The state must be fading before the pause check below, because SoundChannelPause ignores a
  // channel in a lower state.
  SetState(c, kSoundFading);
  // A node paused while it was only loaded starts paused; so does any sound while focus holds the tree.
  if (SoundNodePaused(node) || SoundsPaused) return SoundChannelPause(node) < 0 ? -410 : 1;
  return 1;
}

}  // namespace

void SoundSetBufferVolume(ObjectTreeNode* node, int32_t v) {
  SoundChannel* c = SoundChannelOf(node);
  if (!c || !c->buffer) return;
  AudioBufferSetVolume(c->buffer, SoundVolumeLevel(v));
}

// Multiplies up the tree with 256 as full volume: a sound at 128 in a folder at 128 gives 128 *
// 128 >> 8 = 64. One node that is not audible makes the result 0.
int32_t SoundEffectiveVolume(const ObjectTreeNode* node) {
  const SoundChannel* c = SoundChannelOf(node);
  if (!c) return 0;
  int64_t v = c->audible == 1 ? c->volume : 0;
  if (const ObjectTreeNode* parent = NamedParent(node)) v = (v * SoundEffectiveVolume(parent)) >> 8;
  return static_cast<int32_t>(v);
}

// A sound is set to the v passed in, which may be one step of a fade, scaled by its ancestors. A
// folder ignores v and reapplies the stored volumes below it, so its own volume field has to be
// set before the call.
int32_t SoundApplyVolume(ObjectTreeNode* node, int32_t v) {
  if (!SoundDeviceOpen) return 0;
  if (node->is_folder) {
    SoundApplyVolumeTree(node->first_child);
    return 1;
  }
  const SoundChannel* c = SoundChannelOf(node);
  int64_t out = c && c->audible == 1 ? v : 0;
  if (const ObjectTreeNode* parent = NamedParent(node)) out = (out * SoundEffectiveVolume(parent)) >> 8;
  SoundSetBufferVolume(node, static_cast<int32_t>(out));
  return 1;
}

void SoundApplyVolumeTree(ObjectTreeNode* first) {
  for (ObjectTreeNode* n = first; n; n = n->next_sibling) {
    SoundSetBufferVolume(n, SoundEffectiveVolume(n));
    if (n->is_folder) SoundApplyVolumeTree(n->first_child);
  }
}

void SoundMute(ObjectTreeNode* node) {
  if (!SoundDeviceOpen) return;
  if (node->is_folder) {
    SoundApplyVolumeTree(node->first_child);
  } else {
    SoundSetBufferVolume(node, 0);
  }
}

void SoundTurnDown(ObjectTreeNode* node) { SoundApplyVolume(node, 2); }

int32_t SoundNodeAudible(const ObjectTreeNode* node) {
  int32_t audible = 1;
  for (const ObjectTreeNode* n = node; n; n = NamedParent(n)) {
    const SoundChannel* c = SoundChannelOf(n);
    audible &= c ? c->audible : 0;
  }
  return audible;
}

int32_t SoundNodePaused(const ObjectTreeNode* node) {
  const SoundChannel* c = SoundChannelOf(node);
  return (c && c->paused) || SoundNodeHasPausedAncestor(node) ? 1 : 0;
}

int32_t SoundNodeHasPausedAncestor(const ObjectTreeNode* node) {
  for (const ObjectTreeNode* p = NamedParent(node); p; p = NamedParent(p)) {
    const SoundChannel* c = SoundChannelOf(p);
    if (c && c->paused) return 1;
  }
  return 0;
}

int32_t SoundApplyPan(SoundChannel* c, int32_t pan) {
  if (!SoundDeviceOpen || !c->buffer) return 0;
  AudioBufferSetPan(c->buffer, SoundPanLevel(pan));
  return 1;
}

void SoundApplySpeed(SoundChannel* c, int32_t speed) {
  if (!c->buffer) return;
  AudioBufferSetFrequency(c->buffer, SoundSpeedFrequency(c->format.samples_per_sec, speed));
}

// The state decides what a play does. An idle channel loads its named file and starts at 0 ms, a
// loaded one starts at start_ms, and one already fading in or playing keeps its buffer and only
// gets a new fade. The request's value is the fade time in ms.
int32_t SoundReqPlay(uint32_t entry) {
  ObjectTreeNode* node = EntryNode(entry);
  SoundChannel* c = SoundChannelOf(node);
  if (!c) return 1;
  c->fade_time = EntryValue(entry);
  const uint32_t now = NowMs();
  switch (c->state.load(std::memory_order_relaxed)) {
    case kSoundIdle: {
      if (c->file_name[0] == '\0') return 1;
      c->half_flag = 1;
      c->start_ms = 0;
      c->bytes_played = 0;
      c->last_play_cursor = 0;
      c->carry_bytes = 0;
      c->fade_start = now;
      c->fade_reached = 0;
      c->lead_in_silence = 0;
      const int32_t r = SoundLoadFileImage(c, node->order_key);
      if (r < 0) return r;
      return StartSequence(node, c, -110);
    }
    case kSoundLoaded:
      c->last_play_cursor = 0;
      c->carry_bytes = 0;
      c->fade_start = now;
      c->fade_reached = 0;
      c->lead_in_silence = 0;
      return StartSequence(node, c, -120);
    case kSoundFading:
      c->fade_start = now;
      c->fade_reached = 0;
      c->fade_from = c->volume;
      c->fade_rate = FadeRate(static_cast<int64_t>(c->fade_target) - c->previous_target, c->fade_time);
      return 1;
    case kSoundPlaying:
      c->fade_start = now;
      c->fade_reached = 0;
      c->fade_from = c->volume;
      // The fade starts from the volume of the moment: from 64 to 256 in 1000 ms the rate is 192 *
      // 1024 / 1000 = 196.
      c->fade_rate = FadeRate(static_cast<int64_t>(c->fade_target) - c->volume, c->fade_time);
      SetState(c, kSoundFading);
      return 1;
    default: {
      // Fading out: start again from the beginning, fading in to the volume the fade-out began at.
      const int32_t from = c->fade_from;
      c->fade_from = c->fade_target;
      c->fade_target = from;
      SoundMute(node);
      // The release keeps the file name, so a play on the now idle channel can load the file
      // again.
      SoundChannelRelease(c);
      SetState(c, kSoundIdle);
      return 0;
    }
  }
}

int32_t SoundReqPause(uint32_t entry) {
  ObjectTreeNode* node = EntryNode(entry);
  SoundChannel* c = SoundChannelOf(node);
  if (!c) return 1;
  const int32_t mode = EntryValue(entry) & 0xFF;
  // Set before the walk, because a resume checks this flag on each node and its ancestors.
  c->paused = static_cast<int8_t>(mode);
  const int32_t r = SoundPauseNodeAndChildren(node, mode);
  return r < 0 ? r : 1;
}

int32_t SoundReqFadeOut(uint32_t entry) {
  SoundChannel* c = EntryChannel(entry);
  if (!c) return 1;
  const int8_t state = c->state.load(std::memory_order_relaxed);
  if (state < kSoundFading) return 1;
  c->fade_time = EntryValue(entry);
  c->fade_start = NowMs();
  c->fade_reached = 0;
  c->fade_from = c->volume;
  c->fade_target = 0;
  // For a sound playing at 256, a fade of 500 ms gives -262144 / 500 = -524. A playing volume of 0
  // gives rate 0, which SoundUpdateFades takes as already arrived.
  c->fade_rate = FadeRate(state == kSoundFading ? -static_cast<int64_t>(c->previous_target) : -c->volume, c->fade_time);
  SetState(c, kSoundFadingOut);
  return 1;
}

int32_t SoundReqSetVolume(uint32_t entry) {
  ObjectTreeNode* node = EntryNode(entry);
  SoundChannel* c = SoundChannelOf(node);
  if (!c) return 1;
  const int32_t v = EntryValue(entry);
  // Stored before it is applied, since the sounds below a folder read it from here. An idle
  // channel takes it too, so a volume can be posted ahead of the load.
  c->volume = v;
  c->fade_target = v;
  c->previous_target = v;
  SoundApplyVolume(node, v);
  return 1;
}

// Changes no level itself: a play request that follows turns the target into a fade rate.
int32_t SoundReqSetFadeTarget(uint32_t entry) {
  SoundChannel* c = EntryChannel(entry);
  if (!c) return 1;
  c->previous_target = c->fade_target;
  c->fade_target = EntryValue(entry);
  return 1;
}

int32_t SoundReqSetLoopCount(uint32_t entry) {
  SoundChannel* c = EntryChannel(entry);
  if (c && !Idle(c)) c->decoder_loop_count = EntryValue(entry);
  return 1;
}

int32_t SoundReqSetLoopEnd(uint32_t entry) {
  SoundChannel* c = EntryChannel(entry);
  if (!c || Idle(c)) return 1;
  const int64_t p = EntryValue(entry);
  // A value past the end is cut to the length: 9000 in a 5000 ms sound becomes 5000.
  c->loop_end_ms = static_cast<int32_t>(p <= c->length_ms ? p : c->length_ms);
  return 1;
}

namespace {

// A start position of the entry's channel: the value when it lies before the end, else 0.
int32_t SetStartPosition(uint32_t entry, int32_t SoundChannel::*field) {
  SoundChannel* c = EntryChannel(entry);
  if (!c || Idle(c)) return 1;
  const int64_t p = EntryValue(entry);
  // In a 5000 ms sound 4999 is kept and 5000 becomes 0.
  c->*field = p < c->length_ms ? static_cast<int32_t>(p) : 0;
  return 1;
}

}  // namespace

int32_t SoundReqSetStart(uint32_t entry) { return SetStartPosition(entry, &SoundChannel::start_ms); }

int32_t SoundReqSetLoopStart(uint32_t entry) { return SetStartPosition(entry, &SoundChannel::loop_start_ms); }

int32_t SoundReqSetPan(uint32_t entry) {
  SoundChannel* c = EntryChannel(entry);
  if (!c || Idle(c)) return 1;
  c->pan = EntryValue(entry);
  SoundApplyPan(c, c->pan);
  return 1;
}

int32_t SoundReqSetSpeed(uint32_t entry) {
  SoundChannel* c = EntryChannel(entry);
  if (!c || Idle(c)) return 1;
  c->speed = EntryValue(entry);
  SoundApplySpeed(c, c->speed);
  return 1;
}

void SoundUpdateFades(ObjectTreeNode* first) {
  for (ObjectTreeNode* node = first; node; node = node->next_sibling) {
    SoundChannel* c = SoundChannelOf(node);
    const int8_t state = c ? c->state.load(std::memory_order_relaxed) : kSoundIdle;
    if (state == kSoundFading || state == kSoundFadingOut) {
      const uint32_t now = NowMs();
      if (c->paused || SoundsPaused) {
        // The fade stands still while paused: its start moves on with the paused time.
        if (c->pause_time != 0) {
          // With a pause mark of 1000 and the clock at 1040, the start moves on by 40 and the mark
          // becomes 1040, so the elapsed time is unchanged and the next pass adds only its own
          // share.
          c->fade_start += now - c->pause_time;
          c->pause_time = now ? now : 1;
        }
      } else {
        const int32_t elapsed = static_cast<int32_t>(now - c->fade_start);
        if (state == kSoundFading && elapsed < 0) {
          SoundTurnDown(node);
        } else {
          int64_t v = c->fade_from + static_cast<int64_t>(elapsed) * c->fade_rate / 1024;
          // The sign of the rate tells from which side the target is met, and a step beyond it is
          // cut back to it. In fade_reached 0 means not reached, so a clock reading of 0 is stored
          // as 1.
          if ((c->fade_rate >= 0 && v >= c->fade_target) || (c->fade_rate < 0 && v <= c->fade_target)) {
            v = c->fade_target;
            c->fade_reached = now ? now : 1;
          }
          SoundApplyVolume(node, static_cast<int32_t>(v));
          c->volume = static_cast<int32_t>(v);
        }
        if (c->fade_reached != 0) {
          c->fade_reached = 0;
          if (state == kSoundFading) {
            SetState(c, kSoundPlaying);
          } else {
            // The fade-out left the target at 0; without this the next play would fade toward
            // silence.
            c->volume = 256;
            c->fade_target = 256;
            c->previous_target = 256;
            c->fade_from = 0;
            SetState(c, kSoundIdle);
            SoundChannelRelease(c);
          }
        }
      }
    }
    if (node->is_folder) SoundUpdateFades(node->first_child);
  }
}

// Adds up what each running sound has played and loops or ends it at loop_end_ms. The first error
// ends the walk, so the nodes after it are not updated in that call.
int32_t UpdateSoundPositions(ObjectTreeNode* first) {
  const bool stopping = StopFlag.load(std::memory_order_relaxed) != 0;
  for (ObjectTreeNode* node = first; node; node = node->next_sibling) {
    SoundChannel* c = SoundChannelOf(node);
    const int8_t state = c ? c->state.load(std::memory_order_relaxed) : kSoundIdle;
    if (state != kSoundIdle && stopping) {
      SoundTurnDown(node);
      SetState(c, kSoundIdle);
    } else if (state >= kSoundFading && !c->paused && !SoundsPaused && c->pause_time == 0 &&
               !SoundNodeHasPausedAncestor(node)) {
      // A paused channel must not get here: its buffer is gone, and asking for its cursor would
      // end the whole walk with an error.
      int64_t delta = 0;
      const int32_t r = ReadPlayDelta(c, &delta, -310, -320);
      if (r != 0) return r;
      const int64_t n = c->bytes_played + delta;
      const int64_t bps = static_cast<int64_t>(c->bytes_per_second);
      const int64_t position = bps ? n * 1000 / bps : 0;
      if (position < c->loop_end_ms) {
        c->bytes_played = n;
      } else if (c->passes_done + 1 == c->tracker_loop_count) {
        c->tracker_loop_count = 0;
        c->passes_done = 0;
        c->bytes_played = 0;
        SoundChannelRelease(c);
        SetState(c, kSoundIdle);
      } else {
        ++c->passes_done;
        // Back to the loop start: 1000 ms at 176400 bytes per second is 176400 bytes. This keeps
        // bytes_played a position in the file and not a total, which a resume depends on.
        c->bytes_played = static_cast<int64_t>(c->loop_start_ms) * bps / 1000;
      }
    }
    if (node->is_folder) {
      const int32_t r = UpdateSoundPositions(node->first_child);
      if (r != 0) return r;
    }
  }
  return 0;
}

int32_t SoundChannelPause(ObjectTreeNode* node) {
  SoundChannel* c = SoundChannelOf(node);
  if (!c || c->state.load(std::memory_order_relaxed) < kSoundFading || c->pause_time != 0) return 0;
  if (StopFlag.load(std::memory_order_relaxed) != 0) {
    SoundTurnDown(node);
    SetState(c, kSoundIdle);
    return 0;
  }
  // The last stretch is counted before the drop, since the cursor goes with the buffer. The
  // pause_time set afterwards also makes a second pause do nothing.
  int64_t delta = 0;
  const int32_t r = ReadPlayDelta(c, &delta, -410, -420);
  if (r != 0) return r;
  c->bytes_played += delta;
  SoundChannelDropBuffer(c);
  c->pause_time = PauseStamp();
  return 0;
}

// Opens the file again at the position the pause kept: 352800 bytes at 176400 per second give a
// start_ms of 2000. pause_time is cleared only once the buffer plays, so a failed resume leaves
// the channel marked as paused.
int32_t SoundChannelResume(ObjectTreeNode* node) {
  SoundChannel* c = SoundChannelOf(node);
  if (!c || c->state.load(std::memory_order_relaxed) < kSoundFading || c->pause_time == 0) return 0;
  const int64_t bps = static_cast<int64_t>(c->bytes_per_second);
  c->half_flag = 1;
  c->start_ms = static_cast<int32_t>(bps ? c->bytes_played * 1000 / bps : 0);
  c->bytes_played = 0;
  c->last_play_cursor = 0;
  c->carry_bytes = 0;
  c->lead_in_silence = 0;
  // Opening can set loop_end_ms to the full length, as OpenOggChannel does, so the value in use is
  // saved and put back.
  const int32_t loop_end = c->loop_end_ms;
  int32_t r = SoundChannelOpen(c);
  c->loop_end_ms = loop_end;
  if (r != 0) return r;
  if (c->start_ms >= c->loop_end_ms) c->start_ms = 0;
  r = SoundSeekStart(c, c->start_ms);
  if (r != 0) return r;
  c->bytes_played = c->stream_position;
  c->half_flag = 1;
  c->write_offset = 0;
  r = SoundFillHalf(c);
  if (r != 0) return r;
  // The newly opened buffer has to be given the channel's volume, pan and speed again before it
  // plays.
  SoundApplyVolume(node, c->fade_target);
  SoundApplyPan(c, c->pan);
  SoundApplySpeed(c, c->speed);
  if (!c->buffer) return -430;
  if (AudioBufferPlay(c->buffer, true) != 0) return -440;
  c->pause_time = 0;
  return 0;
}

// Modes other than 0 and 1 do nothing. A resume needs the node and its named ancestors audible and
// unpaused, so resuming a folder does not wake a sound that was paused on its own.
int32_t PauseSoundNode(ObjectTreeNode* node, int32_t mode) {
  if (mode == 1) return SoundChannelPause(node);
  // A resume waits for focus when the whole tree is held paused.
  if (mode == 0 && !SoundsPaused && SoundNodeAudible(node) == 1 && SoundNodePaused(node) == 0) {
    return SoundChannelResume(node);
  }
  return 0;
}

int32_t PauseSoundTree(ObjectTreeNode* first, int32_t mode) {
  for (ObjectTreeNode* n = first; n; n = n->next_sibling) {
    int32_t r = PauseSoundNode(n, mode);
    if (r < 0) return r;
    if (n->is_folder) {
      r = PauseSoundTree(n->first_child, mode);
      if (r < 0) return r;
    }
  }
  return 0;
}

// The node is handled on its own first, because PauseSoundTree called on it would take in its
// following siblings too.
int32_t SoundPauseNodeAndChildren(ObjectTreeNode* node, int32_t mode) {
  const int32_t r = PauseSoundNode(node, mode);
  if (r < 0) return r;
  return node->is_folder ? PauseSoundTree(node->first_child, mode) : 0;
}
