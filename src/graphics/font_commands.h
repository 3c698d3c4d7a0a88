// The text-style commands: set a slot's style and read styles and the face list.
#pragma once
#include <cstdint>

int32_t CmdFontSet();      // slot 21
int32_t CmdFontGetInfo();  // slot 22

// A numeric style setting given with an assignment operator: '=' gives the operand itself; '+='
// is lowered to `limit`, '-=' raised to 0, '*=' and '/=' held to 0..limit; '/=' by 0 and every other
// operator keep `old_value`.
int64_t ApplyFontSettingOp(uint8_t op, int64_t old_value, int64_t operand, int64_t limit);
