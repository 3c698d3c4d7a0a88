/*
 * Turns the player's settings file into the global switches for movies, drawing, workers and
 * window behaviour. The loader gathers at most 128 bytes and passes them on to be applied word by
 * word. Apart from word 4, a word outside its accepted range leaves its globals as they were, so
 * the defaults must be in place before loading.
 */
#include "shell/user_settings.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/confined_open.h"
#include "script/data/le_bytes.h"
#include "shell/engine_paths.h"

uint8_t WorkerMaximum = 2;
uint8_t DisplayModeSearch = 1;
uint8_t CaptionDoubleClickSwitch = 0;
TextureSettingsRecord TextureSettings = {};

namespace {

// The settings file, beside the game.
constexpr char UserSettings[] = "kxcfg.dat";

uint32_t WordAt(const uint8_t* words, int i) { return LoadU32(words + 4 * i); }

// Word 7's values in the order of the display's scaling modes.
constexpr uint8_t kScalingModeOfWord[4] = {1, 2, 3, 0};

struct DrawingChoice {
  uint8_t shader_level, gpu, bilinear;
};
// Indexed by word 8: 0 picks shader level 3 with the GPU on, 3 turns all three settings off.
constexpr DrawingChoice kDrawingOfWord[4] = {{3, 1, 1}, {2, 1, 1}, {1, 0, 1}, {0, 0, 0}};

}  // namespace

void ApplyUserSettings(const uint8_t* data, uint32_t size) {
  uint8_t words[4 * kUserSettingsWords] = {};
  // Bytes past the 32 words are dropped. Words a short file lacks stay 0, which counts as a real
  // choice: an empty file sets MovieBackend to 0 and WorkerMaximum to 1.
  std::memcpy(words, data, size < sizeof words ? size : sizeof words);

  if (const uint32_t v = WordAt(words, 0); v <= 1) MovieBackend = static_cast<uint8_t>(v);
  if (const uint32_t v = WordAt(words, 2); v <= 1) AllowSse = static_cast<uint8_t>(v);
  if (const uint32_t v = WordAt(words, 3); v <= 1) AllowSse2 = static_cast<uint8_t>(v);
  WorkerMaximum = WordAt(words, 4) == 0 ? 1 : 2;
  // The sense is inverted: 0 in the file turns the search on, 1 turns it off.
  if (const uint32_t v = WordAt(words, 6); v <= 1) DisplayModeSearch = v == 0 ? 1 : 0;
  if (const uint32_t v = WordAt(words, 7); v <= 3) ScalingMode = kScalingModeOfWord[v];
  if (const uint32_t v = WordAt(words, 8); v <= 3) {
    PixelShaderLevel = kDrawingOfWord[v].shader_level;
    GpuInUse = kDrawingOfWord[v].gpu;
    CpuBilinear = kDrawingOfWord[v].bilinear;
  }
  if (const uint32_t v = WordAt(words, 9); v <= 1) CaptionDoubleClickSwitch = static_cast<uint8_t>(v);
  if (const uint32_t v = WordAt(words, 10); v <= 1) UserSettingsWord10 = static_cast<uint8_t>(v);
  TextureSettings = {1, 21, 0, 1, 0, 0};
}

int LoadUserSettings() {
  const std::string path = HostPaths.game_folder.empty() ? UserSettings : HostPaths.game_folder + "/" + UserSettings;
  // A game file: a link leading out of the game, a FIFO or a device is no settings file.
  const int fd = OpenRegularForRead(path);
  // Without a file nothing is applied, so TextureSettings.applied is not set either.
  if (fd < 0) return 0;
  uint8_t words[4 * kUserSettingsWords] = {};
  size_t got = 0;
  // A read may deliver fewer bytes than asked for, hence the loop. An error ends it just as the
  // end of the file does, and the bytes gathered so far are still applied.
  while (got < sizeof words) {
    const ssize_t n = read(fd, words + got, sizeof words - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  ApplyUserSettings(words, static_cast<uint32_t>(got));
  return 0;
}

// The values for the globals defined above repeat their initialisers, so change both together.
void ResetUserSettings() {
  MovieBackend = 1;
  AllowSse = 1;
  AllowSse2 = 1;
  WorkerMaximum = 2;
  DisplayModeSearch = 1;
  ScalingMode = 1;
  PixelShaderLevel = 0;
  GpuInUse = 0;
  CpuBilinear = 1;
  CaptionDoubleClickSwitch = 0;
  UserSettingsWord10 = 0;
  TextureSettings = {};
}
