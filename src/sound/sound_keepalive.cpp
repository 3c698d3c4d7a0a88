/*
 * Builds a one-node sound under the lock, then posts volume, load and play after letting it go.
 */
#include "sound/sound_keepalive.h"

#include "script/errors/error_report.h"
#include "sound/sound_channel.h"
#include "sound/sound_lock.h"
#include "sound/sound_ring.h"

int StartKeepAliveSound() {
  ObjectTreeNode* node;
  {
    std::lock_guard<std::mutex> g(SoundCriticalSection);
    node = CreateTreeNode(&SoundTreeRoot, "ROOT", 0, kKeepAliveOrderKey);
    SoundChannel* c = node ? CreateSoundChannel(node) : nullptr;
    if (!c) {
      if (node) {
        UnlinkTreeNode(node);
        FreeTreeNode(node);
      }
      return -1;
    }
    // A play on an idle channel with an empty name does nothing, so the name is made one space.
    c->file_name[0] = ' ';
    c->source_type = kSoundSourceWav;
  }
  PostSoundRequest(node, kSoundReqSetVolume, 2, nullptr);
  PostSoundRequest(node, kSoundReqLoad, 0, " ");
  PostSoundRequest(node, kSoundReqPlay, 0, nullptr);
  return 0;
}
