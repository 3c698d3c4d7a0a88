/*
 * Creates the tree's starting folder and later frees all nodes, children before parents, both
 * under the sound lock.
 */
#include "sound/sound_tree.h"

#include "script/object_tree.h"
#include "sound/sound_channel.h"
#include "sound/sound_lock.h"

namespace {

void FreeChildren(ObjectTreeNode* folder) {
  // Unlinking moves first_child on to the next sibling, which is what ends this loop.
  while (ObjectTreeNode* child = folder->first_child) {
    FreeChildren(child);
    UnlinkTreeNode(child);
    if (SoundChannel* c = SoundChannelOf(child)) {
      SoundChannelRelease(c);
      FreeSoundChannel(c);
    }
    child->payload = nullptr;
    FreeTreeNode(child);
  }
}

}  // namespace

int CreateSoundTree() {
  std::lock_guard<std::mutex> g(SoundCriticalSection);
  ObjectTreeNode* folder = CreateTreeNode(&SoundTreeRoot, "S0", 1, 1);
  if (!folder) return -1;
  if (!CreateSoundChannel(folder)) {
    // A folder without a channel is not left in the tree.
    UnlinkTreeNode(folder);
    FreeTreeNode(folder);
    return -1;
  }
  return 0;
}

void FreeSoundTree() {
  std::lock_guard<std::mutex> g(SoundCriticalSection);
  FreeChildren(&SoundTreeRoot);
}
