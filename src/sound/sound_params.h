// How a sound sounds: volume through the sound tree, pan and speed, the play request with its fade-in,
// fade-out, the fade step, loop points and the position tracker, and pausing a node, a folder or the
// whole tree. Sound thread, under the sound lock.
#pragma once
#include <cstdint>

#include "sound/sound_channel.h"

// Sets the node's buffer to volume `v` (0..256) when it has one.
void SoundSetBufferVolume(ObjectTreeNode* node, int32_t v);
// The node's volume with its audible flag, scaled by every named ancestor's: 0..256.
int32_t SoundEffectiveVolume(const ObjectTreeNode* node);
// Applies `v` to a plain node through its ancestors; a folder re-applies its subtree. 1, or 0 without
// a device.
int32_t SoundApplyVolume(ObjectTreeNode* node, int32_t v);
void SoundApplyVolumeTree(ObjectTreeNode* first);
// Silences a node before its buffer starts or stops (a folder re-applies its subtree).
void SoundMute(ObjectTreeNode* node);
// Volume 2: what a sound is turned down to when the engine stops.
void SoundTurnDown(ObjectTreeNode* node);
// The node's audible flag ANDed with every named ancestor's; its paused flag ORed with theirs.
int32_t SoundNodeAudible(const ObjectTreeNode* node);
int32_t SoundNodePaused(const ObjectTreeNode* node);
// 1 when a named ancestor is paused.
int32_t SoundNodeHasPausedAncestor(const ObjectTreeNode* node);
int32_t SoundApplyPan(SoundChannel* c, int32_t pan);
void SoundApplySpeed(SoundChannel* c, int32_t speed);

// Request handlers, types 2 to 12.
int32_t SoundReqPlay(uint32_t entry);
int32_t SoundReqPause(uint32_t entry);
int32_t SoundReqFadeOut(uint32_t entry);
int32_t SoundReqSetVolume(uint32_t entry);
int32_t SoundReqSetFadeTarget(uint32_t entry);
int32_t SoundReqSetLoopCount(uint32_t entry);
int32_t SoundReqSetLoopEnd(uint32_t entry);
int32_t SoundReqSetStart(uint32_t entry);
int32_t SoundReqSetLoopStart(uint32_t entry);
int32_t SoundReqSetPan(uint32_t entry);
int32_t SoundReqSetSpeed(uint32_t entry);

// The per-cycle steps over the sibling list from `first`, folders' children after them.
void SoundUpdateFades(ObjectTreeNode* first);
int32_t UpdateSoundPositions(ObjectTreeNode* first);

// Pause (mode 1) or resume (mode 0) of one channel, a node and its subtree, or a sibling list.
int32_t SoundChannelPause(ObjectTreeNode* node);
int32_t SoundChannelResume(ObjectTreeNode* node);
int32_t PauseSoundNode(ObjectTreeNode* node, int32_t mode);
int32_t PauseSoundTree(ObjectTreeNode* first, int32_t mode);
int32_t SoundPauseNodeAndChildren(ObjectTreeNode* node, int32_t mode);
