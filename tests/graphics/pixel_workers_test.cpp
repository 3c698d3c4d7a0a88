// The pixel workers: how rows are split, fork-join completion, unknown codes, the stop flag, callers
// on several threads, and band dispatches shared with the calling thread.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "graphics/pixel_workers.h"
#include "script/vm/stop_flag.h"

namespace {

constexpr int32_t kRecordCode = 50;
constexpr int32_t kExclusiveCode = 51;

struct RowsSeen {
  std::atomic<int32_t> calls{0};
  int32_t first = -1, end = -1;
};
RowsSeen seen[kMaxPixelWorkers];

void RecordRows(PixelWorkerJob* job) {
  RowsSeen& s = seen[job->worker_index];
  s.first = job->first_row;
  s.end = job->end_row;
  s.calls.fetch_add(1);
}

// Dispatches from different callers must never overlap: each job carries its caller in source_x.
std::atomic<int32_t> running_caller{0};
std::atomic<int32_t> running_jobs{0};
std::atomic<bool> overlap_seen{false};
std::atomic<int64_t> rows_done{0};

void ExclusiveRows(PixelWorkerJob* job) {
  int32_t expected = 0;
  if (!running_caller.compare_exchange_strong(expected, job->source_x) && expected != job->source_x) {
    overlap_seen = true;
  }
  running_jobs.fetch_add(1);
  rows_done.fetch_add(job->end_row - job->first_row);
  // The last job of a dispatch to leave frees the slot for the next caller.
  if (running_jobs.fetch_sub(1) == 1) {
    int32_t mine = job->source_x;
    running_caller.compare_exchange_strong(mine, 0);
  }
}

class PixelWorkersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StopFlag = 0;
    ASSERT_EQ(SetPixelJobRoutine(kRecordCode, RecordRows), 0);
    ASSERT_EQ(SetPixelJobRoutine(kExclusiveCode, ExclusiveRows), 0);
    for (RowsSeen& s : seen) {
      s.calls = 0;
      s.first = s.end = -1;
    }
  }
  void TearDown() override {
    StopPixelWorkers();
    StopFlag = 0;
  }

  static PixelWorkerJob Job(int32_t code) {
    PixelWorkerJob job{};
    job.job_code = code;
    return job;
  }
};

TEST_F(PixelWorkersTest, WorkerCountFollowsProcessorsAndSettings) {
  EXPECT_EQ(PixelWorkerCountFor(0, 1), 1);
  EXPECT_EQ(PixelWorkerCountFor(1, 1), 1);
  EXPECT_EQ(PixelWorkerCountFor(8, 1), 2);
  EXPECT_EQ(PixelWorkerCountFor(8, 0), 1);
  EXPECT_EQ(SetPixelJobRoutine(-1, RecordRows), -1);
  EXPECT_EQ(SetPixelJobRoutine(kPixelJobCodeLimit, RecordRows), -1);
}

TEST_F(PixelWorkersTest, SmallJobsRunOnTheCallingThread) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  RunPixelJob(Job(kRecordCode), 0, 10, SmallPixelJobLimit - 1);
  EXPECT_EQ(seen[0].first, 0);
  EXPECT_EQ(seen[0].end, 10);
  EXPECT_EQ(seen[1].calls, 0);
  RunPixelJob(Job(kRecordCode), 0, 10, SmallPixelJobLimit);
  EXPECT_EQ(seen[1].calls, 1);
  EXPECT_EQ(seen[1].first, 5);
}

TEST_F(PixelWorkersTest, OneWorkerTakesEveryRow) {
  ASSERT_EQ(StartPixelWorkers(1), 0);
  EXPECT_EQ(WorkerThreadCount, 1);
  EXPECT_EQ(StartPixelWorkers(1), -1) << "already running";
  RunPixelJob(Job(kRecordCode), 0, 7);
  EXPECT_EQ(seen[0].calls, 1);
  EXPECT_EQ(seen[0].first, 0);
  EXPECT_EQ(seen[0].end, 7);
}

TEST_F(PixelWorkersTest, TwoWorkersSplitRowsTruncating) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  RunPixelJob(Job(kRecordCode), 10, 17);
  EXPECT_EQ(seen[0].first, 10);
  EXPECT_EQ(seen[0].end, 13);
  EXPECT_EQ(seen[1].first, 13);
  EXPECT_EQ(seen[1].end, 17);
  RunPixelJob(Job(kRecordCode), 0, 1);  // a single row: worker 0 gets none, both report done
  EXPECT_EQ(seen[0].calls, 2);
  EXPECT_EQ(seen[1].calls, 2);
  EXPECT_EQ(seen[0].end - seen[0].first, 0);
  EXPECT_EQ(seen[1].end - seen[1].first, 1);
}

TEST_F(PixelWorkersTest, UnknownCodesAreAcceptedAndReportedDone) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  RunPixelJob(Job(99), 0, 100);
  RunPixelJob(Job(-7), 0, 100);
  RunPixelJob(Job(1000), 0, 100);
  RunPixelJob(Job(kRecordCode), 0, 2);
  EXPECT_EQ(seen[1].calls, 1);
}

TEST_F(PixelWorkersTest, NothingIsDispatchedWhileTheStopFlagIsSet) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  StopFlag = 1;
  RunPixelJob(Job(kRecordCode), 0, 10);
  EXPECT_EQ(seen[0].calls, 0);
  EXPECT_EQ(seen[1].calls, 0);
  StopPixelWorkers();  // the wake-up ends each worker and the joins return
  EXPECT_EQ(WorkerThreadCount, 0);
}

TEST_F(PixelWorkersTest, WithoutWorkersTheCallerRunsTheRows) {
  RunPixelJob(Job(kRecordCode), 3, 9);
  EXPECT_EQ(seen[0].calls, 1);
  EXPECT_EQ(seen[0].first, 3);
  EXPECT_EQ(seen[0].end, 9);
}

TEST_F(PixelWorkersTest, CallersOnTwoThreadsTakeTurns) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  rows_done = 0;
  constexpr int kDispatches = 300;
  auto caller = [](int32_t id) {
    PixelWorkerJob job{};
    job.job_code = kExclusiveCode;
    job.source_x = id;
    for (int i = 0; i < kDispatches; ++i) RunPixelJob(job, 0, 5);
  };
  std::thread a(caller, 1), b(caller, 2);
  a.join();
  b.join();
  EXPECT_FALSE(overlap_seen);
  EXPECT_EQ(rows_done, 2 * kDispatches * 5);
}

// Bands: each runs exactly once, on whichever thread takes it; the calling thread takes its share.
struct BandLog {
  std::atomic<int32_t> runs[64];
  std::atomic<int32_t> on_caller{0};
  std::thread::id caller;
};

void LogBand(void* context, int32_t band) {
  BandLog* log = static_cast<BandLog*>(context);
  log->runs[band].fetch_add(1);
  if (std::this_thread::get_id() == log->caller) log->on_caller.fetch_add(1);
}

TEST_F(PixelWorkersTest, EveryBandRunsOnceWhateverRunsIt) {
  struct Case {
    int8_t workers;  // 0: none started
    int32_t bands;
    int64_t work_pixels;
    uint8_t stop_flag;
    bool caller_runs_all;
  };
  const Case cases[] = {
      {0, 9, -1, 0, true},
      {1, 9, -1, 0, false},
      {2, 64, -1, 0, false},
      {2, 1, -1, 0, true},                      // a single band wakes no worker
      {2, 9, SmallPixelJobLimit - 1, 0, true},  // small work stays on the calling thread
      {2, 9, -1, 1, true},                      // the workers may have ended
  };
  for (const Case& c : cases) {
    if (c.workers > 0) { ASSERT_EQ(StartPixelWorkers(c.workers), 0); }
    // Many dispatches, so that a worker that woke late still gets a band in some of them.
    for (int round = 0; round < 50; ++round) {
      BandLog log;
      for (auto& r : log.runs) r = 0;
      log.caller = std::this_thread::get_id();
      StopFlag = c.stop_flag;
      RunPixelBands(LogBand, &log, c.bands, c.work_pixels);
      StopFlag = 0;
      for (int32_t b = 0; b < 64; ++b) ASSERT_EQ(log.runs[b].load(), b < c.bands ? 1 : 0) << "band " << b;
      if (c.caller_runs_all) { ASSERT_EQ(log.on_caller.load(), c.bands); }
    }
    StopPixelWorkers();
  }
}

TEST_F(PixelWorkersTest, BandsAndJobsShareTheWorkers) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  BandLog log;
  for (auto& r : log.runs) r = 0;
  log.caller = std::this_thread::get_id();
  RunPixelBands(LogBand, &log, 40);
  // A row job after a band dispatch runs the job, not the bands again.
  RunPixelJob(Job(kRecordCode), 0, 8);
  EXPECT_EQ(seen[0].calls, 1);
  EXPECT_EQ(seen[1].calls, 1);
  for (int32_t b = 0; b < 40; ++b) EXPECT_EQ(log.runs[b].load(), 1);
  RunPixelBands(LogBand, &log, 0);  // no bands: nothing runs
  for (int32_t b = 0; b < 40; ++b) EXPECT_EQ(log.runs[b].load(), 1);
}

// A dispatch tried while another holds the workers (here: from inside one of its bands, as a repaint
// served during a dispatch would) runs nothing and says so; tried alone, it runs every band.
TEST_F(PixelWorkersTest, TriedDispatchDeclinesWhileAnotherRuns) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  struct Nested {
    BandLog inner;
    std::atomic<int> declined{0};
  } nested;
  for (auto& r : nested.inner.runs) r = 0;
  nested.inner.caller = std::this_thread::get_id();
  RunPixelBands(
      [](void* context, int32_t) {
        auto* n = static_cast<Nested*>(context);
        if (!TryRunPixelBands(LogBand, &n->inner, 4)) n->declined.fetch_add(1);
      },
      &nested, 6);
  EXPECT_EQ(nested.declined.load(), 6);
  for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(nested.inner.runs[b].load(), 0);
  EXPECT_TRUE(TryRunPixelBands(LogBand, &nested.inner, 4));
  for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(nested.inner.runs[b].load(), 1);
}

TEST_F(PixelWorkersTest, WorkersCanBeStartedAgainAfterStopping) {
  ASSERT_EQ(StartPixelWorkers(2), 0);
  StopPixelWorkers();
  ASSERT_EQ(StartPixelWorkers(1), 0);
  RunPixelJob(Job(kRecordCode), 0, 4);
  EXPECT_EQ(seen[0].end, 4);
}

}  // namespace
