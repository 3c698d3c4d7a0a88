/*
 * Synthesises the demo's two sounds for the pack and writes the script commands that play them.
 * The tune goes through the Vorbis encoder as float samples, while the chime becomes 16-bit PCM in
 * a WAV image. Commands name the sounds without the extension their pack entries carry, so both
 * places must change together.
 */
#include "demo_sound.h"

#include <cmath>

#include "support/writer/command_schema_sound.h"
#include "support/writer/sound_builder.h"

namespace demo {

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;
constexpr int64_t kKeySpace = 32;
constexpr uint32_t kRate = 44100;

// Four bars of a soft arpeggio, A minor to F to C to G, a quarter second a note.
std::vector<uint8_t> Tune() {
  const double notes[] = {220.0, 261.6, 329.6, 261.6, 174.6, 220.0, 261.6, 220.0,
                          261.6, 329.6, 392.0, 329.6, 196.0, 246.9, 293.7, 246.9};
  // 11025 samples a note, so the 16 notes last 4 seconds.
  const uint32_t per_note = kRate / 4;
  std::vector<float> pcm;
  for (double hz : notes) {
    for (uint32_t i = 0; i < per_note; ++i) {
      // Time restarts with each note, so each begins at full envelope and has decayed to about
      // 0.37 at its end.
      const double t = static_cast<double>(i) / kRate;
      const double envelope = std::exp(-4.0 * t);
      pcm.push_back(static_cast<float>(0.25 * envelope * std::sin(2.0 * M_PI * hz * t)));
    }
  }
  return kxw::OggFromMono(pcm, kRate);
}

std::vector<uint8_t> Chime() {
  kxw::WavSpec spec;
  spec.channels = 1;
  spec.rate = kRate;
  const uint32_t frames = kRate / 5;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = 0.3 * std::exp(-12.0 * t) * std::sin(2.0 * M_PI * 1318.5 * t);
    const auto sample = static_cast<int16_t>(std::lround(v * 32767.0));
    // WAV samples are little-endian, low byte first: -2 (0xFFFE) is stored as FE FF.
    spec.data.push_back(static_cast<uint8_t>(sample));
    spec.data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
  }
  return kxw::WavFile(spec);
}

}  // namespace

void StartMusic(kxw::ScriptWriter& s) {
  s.Cmd(cmd::kSound,
        {kxw::StrArg(kw::kSoundPath, "music"), kxw::StrArg(kw::kSoundFile, "demo_tune"),
         kxw::IntArg(kw::kSoundVolume, 200), kxw::IntArg(kw::kSoundPlay, 1), kxw::IntArg(kw::kSoundFade, 1500)});
}

void ChimeOnSpace(kxw::ScriptWriter& s, uint16_t key_counter_var) {
  // Equality with 1, unlike the steering keys' test for above 0, keeps a held key from repeating
  // the chime.
  s.If(kxw::Bytecode().Elem(key_counter_var, {kxw::Bytecode().Int(kKeySpace)}).Int(1).Eq());
  s.Cmd(cmd::kSound, {kxw::StrArg(kw::kSoundPath, "chime"), kxw::StrArg(kw::kSoundFile, "demo_chime"),
                      kxw::IntArg(kw::kSoundPlay, 1)});
  s.EndIf();
}

std::vector<kxw::PackEntrySpec> SoundEntries() {
  std::vector<uint8_t> tune = Tune();
  // An empty list makes WriteDemo fail before it writes anything.
  if (tune.empty()) return {};
  std::vector<kxw::PackEntrySpec> entries(2);
  entries[0].name = "demo_tune.ogg";
  entries[0].data = std::move(tune);
  entries[0].file_type = 6;  // Ogg Vorbis
  entries[1].name = "demo_chime.wav";
  entries[1].data = Chime();
  entries[1].file_type = 5;  // WAV
  return entries;
}

}  // namespace demo
