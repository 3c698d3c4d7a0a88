// Jump, call and return, condition blocks, loops, the label test and the end command.
#pragma once
#include <cstdint>

// Set by the end command: the process starts itself again after shutdown.
extern uint8_t RelaunchFlag;

// Copies `text` into the string slot `*slot`, growing its buffer when needed; a null text leaves an
// empty string in an existing buffer. 0, or -1 when no memory (100010).
int CopyStringParam(char** slot, const char* text);

// Error 101600 for `command`, whose block, loop or call stack is full.
int32_t RaiseStackFull(uint8_t command);

int32_t CmdJump();          // slot 28
int32_t CmdCall();          // slot 29
int32_t CmdReturn();        // slot 62
int32_t CmdBlockBegin();    // slot 30
int32_t CmdBlockElseIf();   // slot 11
int32_t CmdBlockElse();     // slot 31
int32_t CmdBlockEnd();      // slot 34
int32_t CmdBlockLeave();    // slot 32
int32_t CmdBlockRestart();  // slot 33
int32_t CmdLoopBegin();     // slot 41
int32_t CmdLoopEnd();       // slot 44
int32_t CmdLoopBreak();     // slot 42
int32_t CmdLoopContinue();  // slot 43
int32_t CmdLabelExists();   // slot 38
int32_t CmdEnd();           // slot 12
