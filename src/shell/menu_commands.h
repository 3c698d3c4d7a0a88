// The four menu commands: set an item, show a popup, delete items, read an item.
#pragma once
#include <cstdint>

int32_t CmdMenuItemSet();
int32_t CmdMenuShow();
int32_t CmdMenuDelete();
int32_t CmdMenuGetInfo();

// The order key an item gets from keyword 2's operator and value, given its current key (`base`:
// the existing key's low 32 bits, 1 for a new item); cut to 32 bits.
int32_t MenuOrderKey(uint8_t op, int64_t base, int64_t value);
