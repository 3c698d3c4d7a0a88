// The sound commands: sound (slot 72) creates sound nodes, loads a file and sets every playback
// parameter; sound delete (slot 73) stops and removes a node or a folder; sound information (slot 74)
// reads one value of a node into a variable. They never touch the device: they create and look up
// nodes under the sound lock and post requests to the sound thread.
#pragma once
#include <cstdint>

#include "script/object_tree.h"

int32_t CmdSound();
int32_t CmdSoundDelete();
int32_t CmdSoundGetInfo();

// Puts the three handlers into the command table.
void RegisterSoundCommands();

// Stops a node, waits until its channel is idle, then unlinks it and frees it with its channel; pending
// requests that name it are dropped.
void ReleaseSoundNode(ObjectTreeNode* node);
// Removes a folder with everything below it, deepest first, then the folder.
void DeleteSoundFolder(ObjectTreeNode* folder);
