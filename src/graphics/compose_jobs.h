// The composition jobs that the pixel workers run: each blends its rows of one child into its
// folder with the blend routine chosen by the child's mode and opacity.
#pragma once
#include <cstdint>

#include "image/cg_record.h"
#include "shell/pixel_workers.h"

void RunComposeJob101(PixelWorkerJob* job);  // plain
void RunComposeJob102(PixelWorkerJob* job);  // rule mask
void RunComposeJob103(PixelWorkerJob* job);  // source alpha
void RunComposeJob104(PixelWorkerJob* job);  // rule mask and source alpha

// The blend mode a record is drawn with: its own when 0..18, else Normal (the mode byte comes from
// scripts unchecked).
int EffectiveBlendMode(const CgRecord* record);
