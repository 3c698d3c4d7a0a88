// The CPU scalers of presentation and CG scaling: nearest neighbour in 16.16 fixed point over the
// pixel workers (job 11), bilinear in 8.8 fixed point on the calling thread, and bilinear over the
// pixel workers (job 21). Each writes a packed destination of dw x dh pixels and reads a source of
// rows of sw pixels; it may read one pixel right of and one row below the source rectangle (with
// weight 0), which every CG and the screen buffer hold spare. Destination pixels that fall outside
// the source are transparent black.
#pragma once
#include <cstdint>
#include <mutex>
#include <vector>

#include "graphics/pixel_workers.h"

// The column and row maps shared by every scaler, with the bilinear column weights (four 16-bit
// copies per destination column). Only the thread that holds ScaleMapsLock writes them, before it
// starts the jobs that read them.
struct ScaleMapsRecord {
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
  std::vector<uint16_t> column_weights;
};
extern ScaleMapsRecord ScaleMaps;
// Held by a scaler for its whole run, so that presentation on one thread and CG scaling or a repaint
// on another never share the maps.
extern std::mutex ScaleMapsLock;

// The fraction curve: entry i = clamp(trunc(1.25 (i - 128) + 128), 0, 255), for column and row
// fractions alike; filled by the first bilinear scaler.
extern uint8_t FractionCurveColumns[256];
extern uint8_t FractionCurveRows[256];
void FillFractionCurves();

// The source rectangle in whole pixels, right and bottom inclusive.
void ScaleNearestMT(uint8_t* dst, const uint8_t* src, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t src_width, int32_t src_height, int32_t dst_width, int32_t dst_height);
// The source rectangle and the destination size in hundredths of a pixel.
void ScaleBilinear(uint8_t* dst, const uint8_t* src, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t src_width, int32_t src_height, int32_t dst_width100, int32_t dst_height100);
void ScaleBilinearSimdMT(uint8_t* dst, const uint8_t* src, int32_t left, int32_t top, int32_t right, int32_t bottom,
                         int32_t src_width, int32_t src_height, int32_t dst_width100, int32_t dst_height100);

// The row jobs of the workers.
void RunNearestScaleJob(PixelWorkerJob* job);   // 11
void RunBilinearScaleJob(PixelWorkerJob* job);  // 21
