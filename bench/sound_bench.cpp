// Sound: one fill of the engine's Ogg streaming (one second, from the decoder the channel keeps open
// between fills while decoding goes on where it stopped) against one second of one-pass ov_read;
// and the engine's mixer with 16 buffers (volume, pan, half of them resampled) against SDL's own
// mixing with SDL_AudioStream resampling.
#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

#include "platform/audio_device.h"
#include "ratio_reporter.h"
#include "sound/sound_channel.h"
#include "sound/sound_state.h"
#include "sound/sound_stream.h"
#include "support/writer/sound_builder.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 1024;  // one device period
constexpr int kBuffers = 16;

// The function-local static is built on the first call and shared afterwards, so both Ogg
// benchmarks decode the same bytes.
const std::vector<uint8_t>& Music() {
  static const std::vector<uint8_t> ogg = kxw::OggTone(kRate, 2, 10.0, 440, 0.4);
  return ogg;
}

void BM_EngineOggFill(benchmark::State& state) {
  SoundEnabled = 1;
  SoundChannel c{};
  c.source_type = kSoundSourceOgg;
  c.image_size = static_cast<uint32_t>(Music().size());
  // The channel points at its own malloc copy, so nothing done to the image through it can reach
  // the vector that the other benchmark reads.
  c.file_image = static_cast<uint8_t*>(std::malloc(c.image_size));
  std::memcpy(c.file_image, Music().data(), c.image_size);
  // Opening and the seek to the start come before the loop, so the timed part is the fills alone,
  // each going on from where the last one stopped.
  if (SoundChannelOpen(&c) != 0 || SoundSeekStart(&c, 0) != 0) state.SkipWithError("open");
  for (auto _ : state) {
    if (SoundFillHalf(&c) != 0) state.SkipWithError("fill");
    benchmark::DoNotOptimize(c.staging[0]);
  }
  SoundChannelRelease(&c);
}

// A read cursor over borrowed bytes for the vorbisfile callbacks below. The vector must outlive
// it, and `at` is the byte offset of the next read.
struct MemoryFile {
  const std::vector<uint8_t>* data;
  size_t at;
};
// Follows fread: the request is cut to the bytes left and the result counts whole items. With 10
// bytes left, a request for 4096 items of size 1 returns 10, and the next one returns 0, which
// vorbisfile takes as the end of the data.
size_t Read(void* out, size_t size, size_t count, void* src) {
  auto* m = static_cast<MemoryFile*>(src);
  size_t n = std::min(size * count, m->data->size() - m->at);
  std::memcpy(out, m->data->data() + m->at, n);
  m->at += n;
  return n / size;
}
// Returns 0 for success. A failing seek would make vorbisfile treat the source as unseekable, and
// the rewind in BM_OvReadOnePass needs seeking. SEEK_END with offset 0 puts `at` at the data size,
// which Tell then reports as the length.
int Seek(void* src, ogg_int64_t offset, int whence) {
  auto* m = static_cast<MemoryFile*>(src);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->at) : m->data->size();
  m->at = static_cast<size_t>(base + offset);
  return 0;
}
long Tell(void* src) { return static_cast<long>(static_cast<MemoryFile*>(src)->at); }

void BM_OvReadOnePass(benchmark::State& state) {
  MemoryFile m{&Music(), 0};
  OggVorbis_File vf;
  // The null entry is the close callback: `m` lives on the stack and borrows its bytes, so
  // ov_clear has nothing to close.
  if (ov_open_callbacks(&m, &vf, nullptr, 0, {Read, Seek, nullptr, Tell}) != 0) state.SkipWithError("open");
  // One second of 16-bit stereo: 44100 frames of 4 bytes, 176400 bytes.
  std::vector<char> second(kRate * 4);
  for (auto _ : state) {
    size_t got = 0;
    // ov_read may return fewer bytes than asked for, so the loop goes on until the second is full;
    // the request is cut near the end so that it can't write past the vector.
    while (got < second.size()) {
      int bitstream = 0;
      const long n = ov_read(&vf, second.data() + got, static_cast<int>(std::min<size_t>(4096, second.size() - got)), 0,
                             2, 1, &bitstream);
      // Zero means the end of the stream. Rewinding and continuing keeps `got`, so an iteration
      // that crosses the end still produces a whole second.
      if (n <= 0) {
        ov_pcm_seek(&vf, 0);
        continue;
      }
      got += static_cast<size_t>(n);
    }
    benchmark::DoNotOptimize(second[0]);
  }
  ov_clear(&vf);
}

std::vector<int16_t> Tone(uint32_t frames) {
  std::vector<int16_t> v(frames * 2);
  // A sawtooth over interleaved samples, from -10000 to 9999: i = 540 gives 19980 - 10000 = 9980,
  // and i = 541 wraps to 17 - 10000 = -9983. The subtraction is unsigned, and the cast to int16_t
  // brings the negative values back.
  for (uint32_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>((i * 37) % 20000 - 10000);
  return v;
}

void BM_EngineMixer(benchmark::State& state) {
  AudioDeviceOpen();
  std::vector<AudioBuffer*> buffers;
  for (int i = 0; i < kBuffers; ++i) {
    const uint32_t rate = i % 2 ? 22050 : kRate;
    const AudioFormat f{1, 2, rate, rate * 4, 4, 16};
    // One second at the buffer's own rate: rate * 2 samples are rate * 4 bytes, so 88200 bytes at
    // 22050.
    const std::vector<int16_t> pcm = Tone(rate);
    AudioBuffer* b = nullptr;
    AudioBufferCreate(&f, rate * 4, &b);
    AudioBufferWrite(b, 0, pcm.data(), rate * 4);
    AudioBufferSetVolume(b, -600);
    // Pans run from -800 to 700 in steps of 100, so no two buffers share one and only i = 8 gets
    // 0.
    AudioBufferSetPan(b, i * 100 - 800);
    AudioBufferPlay(b, true);
    buffers.push_back(b);
  }
  std::vector<float> out(kFrames * 2);
  for (auto _ : state) {
    AudioMixFrames(out.data(), kFrames);
    benchmark::DoNotOptimize(out[0]);
  }
  for (AudioBuffer* b : buffers) AudioBufferRelease(b);
}

void BM_SdlMixAndStream(benchmark::State& state) {
  std::vector<std::vector<float>> sources;
  std::vector<SDL_AudioStream*> streams;
  for (int i = 0; i < kBuffers; ++i) {
    const std::vector<int16_t> pcm = Tone(kRate);
    std::vector<float> f(pcm.size());
    for (size_t k = 0; k < pcm.size(); ++k) f[k] = pcm[k] / 32768.0f;
    sources.push_back(std::move(f));
    // Odd sources get a converting stream; a null entry marks a source that is mixed directly.
    streams.push_back(i % 2 ? SDL_NewAudioStream(AUDIO_F32SYS, 2, 22050, AUDIO_F32SYS, 2, kRate) : nullptr);
  }
  std::vector<float> out(kFrames * 2);
  std::vector<float> resampled(kFrames * 2);
  size_t at = 0;
  const int volume = SDL_MIX_MAXVOLUME / 2;
  for (auto _ : state) {
    // SDL_MixAudioFormat adds to what the destination holds, so without this clear each period
    // would pile onto the one before.
    std::memset(out.data(), 0, out.size() * sizeof(float));
    for (int i = 0; i < kBuffers; ++i) {
      const float* src = sources[i].data() + at;
      if (streams[i]) {
        // A stereo float frame takes 8 bytes, so this puts in 512 frames; doubling the rate makes
        // them the 1024 frames asked for next.
        SDL_AudioStreamPut(streams[i], src, kFrames * 4);  // half the frames at half the rate
        SDL_AudioStreamGet(streams[i], resampled.data(), kFrames * 8);
        src = resampled.data();
      }
      SDL_MixAudioFormat(reinterpret_cast<Uint8*>(out.data()), reinterpret_cast<const Uint8*>(src), AUDIO_F32SYS,
                         kFrames * 8, volume);
    }
    // `at` counts samples, not frames. The modulus is 88200 - 2048 = 86152, so a whole period
    // still fits after any offset, and as both numbers are even, `at` stays on a left sample:
    // 86016 + 2048 wraps to 1912.
    at = (at + kFrames * 2) % (sources[0].size() - kFrames * 2);
    benchmark::DoNotOptimize(out[0]);
  }
  for (SDL_AudioStream* s : streams) {
    if (s) SDL_FreeAudioStream(s);
  }
}

BENCHMARK(BM_EngineOggFill)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OvReadOnePass)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_EngineMixer)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_SdlMixAndStream)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  // Builds the tone now, so its encoding doesn't fall into the run of the first benchmark that
  // asks for it.
  Music();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("Ogg fill / one-pass ov_read (goal <= 1.3)", "BM_EngineOggFill", "BM_OvReadOnePass");
  reporter.PrintRatio("mixer / SDL mix + stream (goal <= 1.0)", "BM_EngineMixer", "BM_SdlMixAndStream");
  return 0;
}
