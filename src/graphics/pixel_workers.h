// The pixel workers: one or two threads that take row ranges of pixel jobs handed out fork-join by
// RunPixelJob, or bands of rows handed out by RunPixelBands. Only one dispatch runs at a time, and
// RunPixelJob dispatches none once StopFlag is set. A waiting thread spins a few microseconds, then
// sleeps in the kernel until it is signalled.
#pragma once
#include <cstdint>

struct CgRecord;

// One job record per worker. A job reads only the fields of its kind; rows are the destination's
// (for composition, counted from the top of the blit).
struct PixelWorkerJob {
  int32_t worker_index;
  int32_t job_code;
  int32_t first_row;
  int32_t end_row;  // exclusive
  // Scaling and reduction jobs (11, 21, 41).
  int32_t first_column;
  int32_t end_column;  // exclusive
  int32_t source_left;
  int32_t source_top;     // bilinear scaling: in hundredths of a pixel
  int32_t source_bottom;  // bilinear scaling: in hundredths of a pixel
  int32_t source_row_width;
  int32_t source_height;  // box reduction: rows of the source, for the blocks that would leave it
  int32_t dest_row_width;
  int32_t dest_height_hundredths;  // bilinear scaling
  uint8_t* dest_pixels;
  const uint8_t* source_pixels;
  // Composition jobs (101 to 104).
  int32_t blit_width;
  // A blit cut out of a wider one (a changed place of the dirty rectangle): the destination x and
  // width of the whole blit, whose pairs of pixels the kernels keep. Width 0: the blit is whole.
  int32_t whole_dest_x, whole_width;
  int32_t source_x, source_y;
  int32_t dest_x, dest_y;
  CgRecord* dest_record;
  const CgRecord* source_record;
  const CgRecord* mask_record;  // 102, 104
  const uint8_t* mask_pixels;   // 102, 104
};

constexpr int8_t kMaxPixelWorkers = 2;
constexpr int32_t kPixelJobCodeLimit = 128;  // job codes are 0..127

// Workers running (0 before start-up creates them and after they were stopped).
extern int8_t WorkerThreadCount;

using PixelJobRoutine = void (*)(PixelWorkerJob* job);
// Routine of a job code; the code that dispatches a job adds its routine first (composition 101 to
// 104, scaling 11 and 21, reduction 41). 0, or -1 for a code out of range.
int SetPixelJobRoutine(int32_t code, PixelJobRoutine routine);

// min(max(1, cpu_count), 2, or 1 when the user settings forbid several cores).
int8_t PixelWorkerCountFor(int32_t cpu_count, uint8_t allow_several);
// The processor count of this machine.
int32_t ProcessorCount();
// Starts `count` (1..2) workers waiting for jobs. 0, or -1 when workers already run or a thread
// cannot be started (then none runs).
int StartPixelWorkers(int8_t count);
// Wakes every worker so that it ends, and joins them (shutdown; also when StopFlag is clear).
void StopPixelWorkers();

// Jobs of fewer pixels than this run on the calling thread: waking the workers would cost more.
// 16384 by default; tests set 0 to send every job to the workers.
extern int64_t SmallPixelJobLimit;

// Runs job `job` over rows [first_row, end_row): worker i of n takes
// [first + (end - first) * i / n, first + (end - first) * (i + 1) / n). Returns when all are done.
// Nothing runs while StopFlag is set. The calling thread runs the rows itself when the caller says
// the job touches fewer than SmallPixelJobLimit pixels (`work_pixels`, -1 when unknown), when there are
// no workers (before start-up made them), and for a worker that has ended.
void RunPixelJob(const PixelWorkerJob& job, int32_t first_row, int32_t end_row, int64_t work_pixels = -1);

using PixelBandRoutine = void (*)(void* context, int32_t band);
// Runs routine(context, b) once for every band b in [0, band_count); the calling thread and the workers
// each take the next band not yet taken until none is left, so a band may run on any of them and the
// bands of one dispatch must write disjoint pixels. Returns when every band is done. The calling thread
// runs every band itself when the work is small (`work_pixels` below SmallPixelJobLimit), when there are
// no workers, and while StopFlag is set (workers that saw the flag have ended).
void RunPixelBands(PixelBandRoutine routine, void* context, int32_t band_count, int64_t work_pixels = -1);
// The same, unless another dispatch runs (on this thread too: a repaint served while a dispatch waits
// in a dialog): then nothing runs and the result is false.
bool TryRunPixelBands(PixelBandRoutine routine, void* context, int32_t band_count, int64_t work_pixels = -1);
