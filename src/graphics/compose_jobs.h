// The composition jobs: each blends its rows of one child into its folder with the blend routine
// chosen by the child's mode and opacity. A folder's plan runs them band by band; they are also
// pixel job codes 101 to 104.
#pragma once
#include <cstdint>

#include "graphics/cg_record.h"
#include "graphics/pixel_workers.h"

void RunComposeJob101(PixelWorkerJob* job);  // plain
void RunComposeJob102(PixelWorkerJob* job);  // rule mask
void RunComposeJob103(PixelWorkerJob* job);  // source alpha
void RunComposeJob104(PixelWorkerJob* job);  // rule mask and source alpha
// Gives the pixel workers the four routines above (once; composition calls it before dispatching).
void InstallComposeJobs();

// The blend mode a record is drawn with: its own when 0..18, else Normal (the mode byte comes from
// scripts unchecked).
int EffectiveBlendMode(const CgRecord* record);
