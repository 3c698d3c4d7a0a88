// Shared by the parts of the array-edit command.
#pragma once
#include <cstdint>

#include "script/vm/command_args.h"

// A variable reference of the command (an absent keyword stands for variable 0, element 0).
inline ArgVarRefRecord ArrayEditRef(uint32_t keyword) {
  return ArgGiven(keyword) ? ArgVarRef(keyword) : ArgVarRefRecord{0, 0, 0};
}

// Extraction (keyword 3) and character deletion (keyword 2). 0, or -1 after a report.
int ArrayEditExtract();
int ArrayEditDeleteChars();
// The case and width conversions of keywords 7 to 12 that are given. 0, or -1 after a report.
int ArrayEditConvertText();
// Resize (13), insert (14), delete an element (15), each when given. 0, or -1 after a notice.
int ArrayEditElements();

// The text of a variable element ("" when there is none).
const char* ArrayEditText(const ArgVarRefRecord& ref);
// A string variable A, and B too when keyword 1 is given; else 108220 is raised. 0 or -1.
int ArrayEditNeedStrings();
