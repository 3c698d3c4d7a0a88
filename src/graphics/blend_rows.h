// The blend-mode row routines (six kinds per mode, and the fast masked Normal routine).
#pragma once
#include <cstdint>

// Stores the routines into the four dispatch tables of blend_tables.h.
void InstallBlendRowRoutines();

// Normal mode at opacity 256 with a rule mask: kernel slot 7 with the child's level and softness.
void BlendRowNormalMaskFast(uint8_t* dst, const uint8_t* src, const uint8_t* mask, int32_t level, int32_t softness,
                            int32_t nbytes);

// Whether the routine pairs pixels from the destination's 8-byte boundaries (the SIMD set's Normal
// kernels below full opacity and with alpha) rather than from the start of the call.
bool BlendRowPairsByAddress(const void* routine);
