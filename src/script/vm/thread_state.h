// Thread state strings: a thread's block, call and loop stacks, program counter and script, written
// as letters 'a'..'p' after an 8-byte header, so that scripts can keep it in their save data.
#pragma once
#include <cstdint>

struct ScriptThreadContext;

// Longest string without the script name; the buffer must hold this plus the name.
constexpr int kThreadStateMaxFixed = 4650;
constexpr int kThreadStateNameMax = 262;

// Writes the state of `context` into `out`. The length in bytes, or -1 for a null pointer.
int32_t EncodeThreadState(char* out, const ScriptThreadContext* context);
// Reads a state string of `length` bytes into `context`. The bytes read; -1 for a null pointer; 0
// after a reported error (the context is then left unchanged).
int32_t DecodeThreadState(const char* text, uint32_t length, ScriptThreadContext* context);
