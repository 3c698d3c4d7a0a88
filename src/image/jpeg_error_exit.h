// libjpeg's error handling for the engine: the standard error manager with an error exit that jumps
// back to the point the caller marked, and no message output.
#pragma once
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

// Jumps (value 1) to `jump` of the object's JpegErrorManager.
void JpegErrorExit(j_common_ptr cinfo);

// Fills `manager` with jpeg_std_error and the engine's exit, and returns the pointer for cinfo.err.
jpeg_error_mgr* JpegInitErrorManager(JpegErrorManager* manager);
