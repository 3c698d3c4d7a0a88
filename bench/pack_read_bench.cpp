// Reading a ~1 MB compressed pack entry by name (index look-up, open, read, inflate) against zlib's
// own uncompress of the same stored bytes already in memory. Prints engine / reference.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/host_path.h"
#include "ratio_reporter.h"
#include "script/data/named_file.h"
#include "script/data/pack_directory.h"
#include "script/data/pack_keys.h"
#include "support/writer/pack_writer.h"

namespace {

constexpr size_t kEntrySize = 1 << 20;
// The escape yields a single backslash. The same constant names the entry when the pack is built
// and when it is read.
constexpr char kEntryName[] = "bg\\title.png";

std::vector<uint8_t> g_stored;  // the entry's compressed bytes, as in the pack

void BuildGame() {
  // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/tmp/kx_pack_bench_XXXXXX";
  if (!mkdtemp(pattern)) std::abort();
  // The relative pack name below lands in this directory, and main later finds the directory to
  // delete through the current path.
  std::filesystem::current_path(pattern);
  // Picture-like bytes: runs and gradients with some noise, compressing to about a third.
  std::vector<uint8_t> data(kEntrySize);
  uint32_t x = 9;
  for (size_t i = 0; i < data.size(); ++i) {
    x = x * 1103515245u + 12345u;
    // The ramp climbs from 0 to 4095 / 17 = 240 and restarts every 4096 bytes. Noise of 0 to 7
    // brings the peak to 247, so the byte never wraps.
    data[i] = static_cast<uint8_t>((i % 4096) / 17 + ((x >> 16) & 7));
  }
  std::vector<kxw::PackEntrySpec> entries;
  // The small entries give the name look-up an index of 3001 names to work with.
  for (int i = 0; i < 3000; ++i) {
    entries.push_back(kxw::PackEntrySpec{"se\\" + std::to_string(i) + ".ogg", std::vector<uint8_t>(64, uint8_t(i))});
  }
  // This entry must be added last, because its layout is taken from the back of the list below.
  entries.push_back(kxw::PackEntrySpec{kEntryName, data, true, true, 2});
  const kxw::PackImage image = kxw::BuildPack(entries);
  const kxw::PackEntryLayout& e = image.entries.back();
  g_stored.assign(image.bytes.begin() + e.stored_offset, image.bytes.begin() + e.stored_offset + e.stored_size);
  if (!kxw::WritePackFile("data.kxp", image)) std::abort();
  ForgetHostPathCache();
  InitPackNameTableAndKey();
  // The pack has to be on disk before the directory is built from it.
  if (BuildPackDirectory() != 0) std::abort();
}

void BM_ReadNamedFile(benchmark::State& state) {
  for (auto _ : state) {
    FileSource source{};
    if (ReadNamedFile(&source, kEntryName, 1, 1) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(source.data);
    // Each read hands over a buffer that the caller must free. The zlib benchmark also allocates
    // and frees its output per iteration, so both sides carry that cost.
    std::free(source.data);
  }
}

void BM_ZlibUncompress(benchmark::State& state) {
  for (auto _ : state) {
    uint8_t* out = static_cast<uint8_t*>(std::malloc(kEntrySize));
    // uncompress takes the capacity here and overwrites it with the length produced, so it is set
    // again each time.
    uLongf length = kEntrySize;
    if (uncompress(out, &length, g_stored.data(), g_stored.size()) != Z_OK) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}

BENCHMARK(BM_ReadNamedFile)->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  BuildGame();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The look-up uses the bare function name because MinTime adds its own suffix to the full one. A
  // benchmark that was filtered out or failed yields 0, and the check below then drops the line.
  const double engine = reporter.times["BM_ReadNamedFile"];
  const double reference = reporter.times["BM_ZlibUncompress"];
  if (engine > 0 && reference > 0) {
    std::printf("ReadNamedFile / zlib uncompress: %.3f (goal: at most 1.10)\n", engine / reference);
  }
  const std::filesystem::path dir = std::filesystem::current_path();
  // The process leaves the directory before deleting it. The error_code overload keeps a failed
  // removal from throwing.
  std::filesystem::current_path("/");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
