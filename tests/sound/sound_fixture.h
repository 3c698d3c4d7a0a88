// Runs the sound thread's cycles on the test's thread against the fake audio device and a fake clock:
// a test posts requests, runs cycles, advances the clock and steps the device by exact frame counts.
// Sleeping on the clock (the commands' waits) advances it and runs one cycle, so waits end exactly as
// they would with the thread.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/fake/fake_audio_device.h"
#include "platform/fake/fake_notice.h"
#include "platform/host_path.h"
#include "platform/text_sjis.h"
#include "script/errors/error_report.h"
#include "script/object_tree.h"
#include "script/vm/pause.h"
#include "script/vm/stop_flag.h"
#include "sound/sound_channel.h"
#include "sound/sound_lock.h"
#include "sound/sound_params.h"
#include "sound/sound_ring.h"
#include "sound/sound_state.h"
#include "sound/sound_stream.h"
#include "sound/sound_thread.h"
#include "sound/sound_tree.h"
#include "support/test_errors.h"
#include "support/test_folder.h"
#include "support/writer/pack_writer.h"
#include "support/writer/sound_builder.h"

struct SoundTestClock {
  uint32_t now = 1000;
  bool cycle_on_sleep = true;
  bool in_cycle = false;
};
inline SoundTestClock TheSoundTestClock;

inline uint32_t SoundTestNow(void* ctx) { return static_cast<SoundTestClock*>(ctx)->now; }
inline void SoundTestSleep(void* ctx, uint32_t ms) {
  auto* c = static_cast<SoundTestClock*>(ctx);
  c->now += ms;
  if (c->cycle_on_sleep && !c->in_cycle) {
    c->in_cycle = true;
    // A cycle that ends the loop ends the thread: waits then return, as they do in the engine.
    if (SoundCycle() != 0) SetThreadState(&SoundThreadState, kThreadEnded);
    c->in_cycle = false;
  }
}
inline const ClockOverride kSoundTestClock = {SoundTestNow, SoundTestSleep, &TheSoundTestClock};

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFakeNotices();
    ResetErrorReporting();
    TheSoundTestClock = SoundTestClock{};
    SetClockOverride(&kSoundTestClock);
    InstallFakeAudioDevice();
    StopFlag.store(0);
    RunWhileInactive.store(1);
    InactivePauseState.store(0);
    ResetObjectTrees();
    SoundEnabled = 1;
    ASSERT_EQ(InitDirectSound(), 1);
    ASSERT_EQ(AllocSoundNameSlots(), 0);
    InstallSoundRequestHandlers();
    ASSERT_EQ(CreateSoundTree(), 0);
    ASSERT_TRUE(MakeTestFolder("kx_sound_", &folder_, &old_cwd_));
    std::filesystem::current_path(folder_);
    ForgetHostPathCache();
  }

  void TearDown() override {
    FreeSoundTree();
    ResetSoundRequestRing();
    ResetSoundState();
    RemoveFakeAudioDevice();
    ResetObjectTrees();
    RemoveTestFolder(folder_, old_cwd_);
    ForgetHostPathCache();
    SetClockOverride(nullptr);
    StopFlag.store(0);
    RunWhileInactive.store(1);
    InactivePauseState.store(0);
    TheFakeNotices.Take();
    RemoveFakeNotices();
    ResetErrorReporting();
  }

  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(kxw::WriteBytesFile(folder_ + "/" + name, bytes));
    ForgetHostPathCache();
  }

  // A plain node (or folder) at `path` with a channel, linked as the sound command links it.
  static ObjectTreeNode* MakeNode(const char* path, bool folder = false) {
    std::lock_guard<std::mutex> g(SoundCriticalSection);
    ObjectTreeNode* node = CreateTreeNode(&SoundTreeRoot, path, folder ? 1 : 0, 1);
    if (node) CreateSoundChannel(node);
    return node;
  }

  // Posts a load of `file` (already written) into a new node and runs one cycle.
  ObjectTreeNode* Loaded(const char* path, const char* file, int8_t source_type) {
    ObjectTreeNode* node = MakeNode(path);
    SoundChannelOf(node)->source_type = source_type;
    Post(node, kSoundReqLoad, 0, file);
    return node;
  }

  // Posts one request and runs a cycle.
  static int32_t Post(ObjectTreeNode* node, uint8_t type, int32_t parameter, const char* name = nullptr) {
    const int32_t entry = PostSoundRequest(node, type, parameter, name);
    SoundCycle();
    return entry;
  }

  // Runs only the queued requests, as the first step of a cycle does (the refill does not run, so the
  // staging buffer still holds the first half a play filled).
  static int32_t RunRequests() {
    std::lock_guard<std::mutex> g(SoundCriticalSection);
    return SoundRunRequests();
  }

  static void Advance(uint32_t ms) { TheSoundTestClock.now += ms; }
  static int Cycle() { return SoundCycle(); }
  static std::vector<float> Mix(uint32_t frames) { return StepFakeAudio(frames); }

  std::string folder_;
  std::string old_cwd_;
};

inline SoundChannel* Chan(ObjectTreeNode* node) { return SoundChannelOf(node); }
inline int8_t StateOf(ObjectTreeNode* node) { return SoundChannelOf(node)->state.load(); }
