// A stand-in audio device for tests: it opens or refuses as the test says, and nothing pulls the mix
// until the test steps it by an exact number of frames.
#pragma once
#include <cstdint>
#include <vector>

struct FakeAudioDevice {
  bool open_ok = true;  // what opening answers
  int32_t opens = 0;    // successful opens
  int32_t closes = 0;
};

extern FakeAudioDevice TheFakeAudioDevice;

// Installs the fake (opens succeed); RemoveFakeAudioDevice restores the null device.
void InstallFakeAudioDevice();
void RemoveFakeAudioDevice();
// Mixes the next `frames` stereo frames: left and right interleaved.
std::vector<float> StepFakeAudio(uint32_t frames);
