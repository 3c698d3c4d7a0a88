// The sound tree's first node and its release: the folder "S0" (the scripts' initial current sound
// folder) with its channel, made at start-up; every node freed with its channel at the end (tests).
#pragma once

// Creates "S0" with order key 1 and a channel. 0, or -1 (reported).
int CreateSoundTree();
// Unlinks and frees every node of the sound tree with its channel (the sound thread must have ended).
void FreeSoundTree();
