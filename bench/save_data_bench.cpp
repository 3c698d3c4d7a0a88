// Staging save entries (building the payload and compressing it) against bare compress2 at level 1
// of the same bytes: a 1920x1080 CG and a 4,000,000-element integer array. Prints the ratios; the
// goal is an engine within 10% of the bare compression.
#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "graphics/cg_record.h"
#include "ratio_reporter.h"
#include "script/data/save_data.h"
#include "script/vars/variables.h"
#include "support/writer/cg_tree_fixture.h"
#include "support/writer/save_file_writer.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
// Must stay below the 1100 records that Build creates.
constexpr uint32_t kArrayVar = 1000;
constexpr uint32_t kArraySize = 4000000;

// Points into the test CG tree, which owns the record, so it is valid from Build until the tree is
// cleared at the end of main.
const CgRecord* g_cg = nullptr;
std::vector<uint8_t> g_cg_payload;
std::vector<uint8_t> g_array_payload;

// A picture with smooth areas and some noise, as game screens have.
uint32_t PixelAt(int32_t x, int32_t y) {
  // The products wrap as unsigned values, and the shift keeps the top three bits of their XOR,
  // giving noise of 0 to 7 that depends only on the position.
  const uint32_t noise = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 29;
  // At x = 960, y = 540 red is 127 plus noise, green 127 and blue 1500 / 8 = 187. At the right
  // edge red can reach 254 + 7 = 261 and wraps to 5.
  const uint32_t r = (x * 255 / kWidth + noise) & 0xFF;
  const uint32_t g = (y * 255 / kHeight) & 0xFF;
  const uint32_t b = ((x + y) / 8) & 0xFF;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// Prepares each input twice: as live engine data for staging, and as the matching payload for bare
// compress2. Both must hold the same values, or the ratios would compare different work.
void Build() {
  ResetTestCgTree(kWidth, kHeight);
  AddTestCgFolder("W0", 0, kWidth, kHeight);
  ObjectTreeNode* node = AddTestCg("W0/shot", 1, kWidth, kHeight, 0);
  FillCgPixels(CgRecordOf(node), PixelAt);
  g_cg = CgRecordOf(node);
  // Copied only after the pixels are filled. The picture is 1920 * 4 * 1080 = 8,294,400 bytes.
  g_cg_payload = kxw::SaveCgPayload(kWidth, kHeight,
                                    std::vector<uint8_t>(g_cg->pixels, g_cg->pixels + size_t{kWidth} * 4 * kHeight));

  // The order matters: the table holds the record, the shape gives its size, and the allocation
  // provides the ints that the loop writes through.
  CreateVarRecordTable(1100);
  const uint32_t dims[1] = {kArraySize};
  SetVariableShape(kArrayVar, kVarTypeInt, 1, dims);
  AllocIntArray(kArrayVar, 0);
  std::vector<int64_t> values(kArraySize);
  VarRecord* rec = GetVarRecord(kArrayVar);
  // One expression fills both copies. Element 1005 is 5 * 4 = 20, and no value exceeds 999 * 6 =
  // 5994.
  for (uint32_t i = 0; i < kArraySize; ++i) values[i] = rec->ints[i] = static_cast<int64_t>(i % 1000) * (i % 7);
  g_array_payload = kxw::SaveIntPayload({kArraySize}, values);
}

void StageCg(benchmark::State& state) {
  for (auto _ : state) {
    // The entry staged as number 1 is read back at index 0 of the table.
    CompressSaveEntry(1, kSaveEntryCg, 0, 0, 0, g_cg);
    benchmark::DoNotOptimize(SerialBufferTable[0].size);
    // Freeing inside the loop stops buffers from piling up across iterations, and its cost counts
    // towards the engine's time.
    FreeSerialBuffers(1);
  }
}

void StageArray(benchmark::State& state) {
  for (auto _ : state) {
    // A variable is identified by its number, so the CG pointer is null.
    CompressSaveEntry(1, kSaveEntryVariable, kArrayVar, 0, 1, nullptr);
    benchmark::DoNotOptimize(SerialBufferTable[0].size);
    FreeSerialBuffers(1);
  }
}

void BareCompress(benchmark::State& state, const std::vector<uint8_t>* payload) {
  // compressBound gives the worst-case output size, so compress2 cannot run out of room.
  // Allocating once leaves the reference with compression alone, while staging also builds its
  // payload and manages buffers.
  std::vector<uint8_t> out(compressBound(static_cast<uLong>(payload->size())));
  for (auto _ : state) {
    // Holds the capacity going in and the compressed size coming out, so it must be reset for each
    // call.
    uLongf n = out.size();
    compress2(out.data(), &n, payload->data(), static_cast<uLong>(payload->size()), 1);
    benchmark::DoNotOptimize(n);
  }
}

// Registration by name needs a function taking only the state, so these wrappers bind the payload.
void BareCompressCg(benchmark::State& state) { BareCompress(state, &g_cg_payload); }
void BareCompressArray(benchmark::State& state) { BareCompress(state, &g_array_payload); }

BENCHMARK(StageCg)->Unit(benchmark::kMillisecond);
BENCHMARK(BareCompressCg)->Unit(benchmark::kMillisecond);
BENCHMARK(StageArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BareCompressArray)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Must precede the benchmarks, which use the record and payloads without checking them.
  Build();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const struct {
    const char* what;
    const char* engine;
    const char* reference;
  } ratios[] = {
      {"staging a 1920x1080 CG / compress2 of its payload", "StageCg", "BareCompressCg"},
      {"staging a 4,000,000-element integer array / compress2 of its payload", "StageArray", "BareCompressArray"},
  };
  for (const auto& r : ratios) {
    // Indexing the map adds a zero for a benchmark that did not run, and the check below then
    // skips its line and avoids dividing by zero.
    const double engine = reporter.times[r.engine];
    const double reference = reporter.times[r.reference];
    if (engine > 0 && reference > 0) std::printf("%s: %.3f (goal: at most 1.10)\n", r.what, engine / reference);
  }
  FreeSerialBuffers(-1);
  ResetVariables();
  // From here g_cg no longer points to a live record, so nothing may stage it afterwards.
  ClearTestCgTree();
  return 0;
}
