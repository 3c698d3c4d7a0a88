// Writing a host-service command's answer into the script variable element that an argument named.
#pragma once
#include "script/vm/command_args.h"

// "No answer": 0, 0.0 or the empty text by the variable's kind. An element outside the variable is
// left alone.
void StoreNoAnswer(const ArgVarRefRecord& ref);
// Whether the element's variable holds texts.
bool IsStringVariable(const ArgVarRefRecord& ref);
