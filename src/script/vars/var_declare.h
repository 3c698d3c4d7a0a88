// The variable-declaration commands (command table slots 36, 20 and 75). Arguments: position 1 names
// the variable (raw: evaluated here in declare mode), position 2 is the initial value.
#pragma once

int CmdVarDeclareInt();
int CmdVarDeclareFloat();
int CmdVarDeclareString();

// Frees the work buffer of string declarations (tests).
void ResetVarDeclare();
