/*
 * Keeps the device's state in one global whose address is the backend's ctx, so opens and closes
 * show up in the counters a test reads.
 */
#include "platform/fake/fake_audio_device.h"

#include <cstddef>

#include "platform/audio_device.h"

FakeAudioDevice TheFakeAudioDevice;

namespace {

int Open(void* ctx) {
  auto* d = static_cast<FakeAudioDevice*>(ctx);
  if (!d->open_ok) return -1;
  ++d->opens;
  return 0;
}

void Close(void* ctx) { ++static_cast<FakeAudioDevice*>(ctx)->closes; }

const AudioDeviceBackend kFake = {Open, Close, &TheFakeAudioDevice};

}  // namespace

void InstallFakeAudioDevice() {
  TheFakeAudioDevice = FakeAudioDevice{};
  SetAudioDeviceBackend(&kFake);
}

void RemoveFakeAudioDevice() {
  // Closes before the backend is swapped, while the fake is still the installed one.
  AudioDeviceClose();
  SetAudioDeviceBackend(nullptr);
}

std::vector<float> StepFakeAudio(uint32_t frames) {
  // Two floats per frame: 480 frames give 960 values. Zero frames give an empty vector without
  // calling the mixer.
  std::vector<float> out(2 * static_cast<size_t>(frames));
  if (frames) AudioMixFrames(out.data(), frames);
  return out;
}
