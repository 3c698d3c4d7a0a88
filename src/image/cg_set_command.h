// The CG set command (command slot 1): creates a CG or a CG folder, loads an image into a CG or lets
// it share another CG's image, turns a mask CG's blue channel into alpha, and sets every attribute
// of a CG.
#pragma once
#include <cstdint>

struct CgRecord;

// 0 to go on, -1 to end the thread's turn (after an error, or a failed image load with StopFlag
// raised).
int32_t CmdCgSet();

// Loads the image file `name` into the record: an empty name, or one found nowhere, gives a 1x1
// transparent CG. 0, or -1 when the file cannot be looked for or decoded (the decoders report their
// errors; a probe failure is not reported).
int LoadCgImage(CgRecord* record, const char* name);
