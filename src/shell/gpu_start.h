// The GPU drawing path's start and release as start-up and shutdown see them.
#pragma once

// 0 when the GPU device is ready, 1 when it cannot be made (start-up then draws on the CPU).
int InitDirect3D();
// Releases what InitDirect3D made.
void ReleaseD3DObjects();
