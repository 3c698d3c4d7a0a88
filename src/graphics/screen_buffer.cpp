/*
 * Defines the shared display image record, which starts null and empty.
 */
#include "graphics/screen_buffer.h"

ScreenBufferRecord ScreenBuffer = {};
