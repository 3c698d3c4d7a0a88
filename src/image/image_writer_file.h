// The output file shared by the image writers.
#pragma once
#include <cstdio>

// Opens `path` beneath the write roots for binary writing, creating a regular file or truncating
// one (a FIFO, a device or a final link is refused). On failure shows "File Create Error." with the
// default caption and returns null.
FILE* OpenImageOutput(const char* path);
// Closes the file. When `result` is 0 but the data did not reach the file, the result becomes -2;
// whenever the result is not 0 the partial file is removed (beneath the write roots). Returns the result.
int CloseImageOutput(FILE* file, const char* path, int result);
