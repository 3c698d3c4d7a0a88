// The silent keep-alive sound: a node "ROOT" under the root of the sound tree that loops 10 ms of
// silence at volume 2 from start-up until the engine stops.
#pragma once

// Creates the node (under the sound lock, since the sound thread already runs) and posts its volume,
// load and play without waiting. 0, or -1 when the node or its channel cannot be made (reported).
int StartKeepAliveSound();
