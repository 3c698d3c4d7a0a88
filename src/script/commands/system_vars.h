// System variables (ids below 1000): what each id reads from the engine state, and what the
// assignment command's writes to them change. InstallSystemVariables puts these functions into the
// evaluator's access table (system_vars_iface.h).
#pragma once
#include <cstdint>

// The readers by type. Unknown ids and elements give 0, 0.0 or the empty text; only a dropped-file
// name beyond the list fails (107010, severity 1, empty text).
int64_t ReadSystemInteger(uint32_t id, int64_t element);
double ReadSystemFloat(uint32_t id, int64_t element);
// Writes a NUL-terminated text of at most 4095 bytes into `buffer` (4096 bytes). 0.
int ReadSystemString(uint32_t id, int64_t element, char* buffer);

// The writers of the assignment command. 0 stored; -1 when the id cannot be written.
int WriteSystemInteger(uint32_t id, int64_t element, int64_t value);
int WriteSystemString(uint32_t id, int64_t element, const char* text, uint32_t length);

// A script-written frame counter of key `key`: a held key keeps only positive values, a released
// key only negative ones; anything else makes the counter 0. Keys outside the table are ignored.
void ApplySystemVariableWrite(int64_t key, int64_t value);

// Fills the access table with the functions above (start-up and tests).
void InstallSystemVariables();
