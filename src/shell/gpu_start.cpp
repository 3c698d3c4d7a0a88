#include "shell/gpu_start.h"

// This build has no GPU presentation: the device is never made, and start-up falls back to CPU
// drawing with its notice.
int InitDirect3D() { return 1; }

void ReleaseD3DObjects() {}
