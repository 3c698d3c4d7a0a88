// Fades on the clock, the position tracker's passes, pausing nodes and folders, and the focus rule.
#include <algorithm>
#include <cmath>

#include "platform/event_pump.h"
#include "sound_fixture.h"

namespace {

class SoundParamsTest : public SoundTest {
 protected:
  // Three seconds of a 44100 Hz mono ramp: sample n is n % 32768.
  ObjectTreeNode* Ramp(const char* path = "S0/ramp") {
    WriteFile("ramp.wav", kxw::WavFile(RampSpec()));
    return Loaded(path, "ramp.wav", kSoundSourceWav);
  }
  static kxw::WavSpec RampSpec() {
    kxw::WavSpec s;
    s.channels = 1;
    s.rate = 44100;
    s.data = kxw::RampPcm16(44100 * 3, 1);
    return s;
  }
  // Mixes `frames` in device periods of 441 frames (10 ms), a cycle after each as the thread would.
  static std::vector<float> Play(uint32_t frames) {
    std::vector<float> all;
    for (uint32_t done = 0; done < frames; done += 441) {
      const std::vector<float> part = Mix(441);
      all.insert(all.end(), part.begin(), part.end());
      Advance(10);
      Cycle();
    }
    return all;
  }
};

TEST_F(SoundParamsTest, FadeInReachesItsTargetOnTheClock) {
  ObjectTreeNode* n = Ramp();
  Post(n, kSoundReqSetFadeTarget, 200);
  const uint32_t start = TheSoundTestClock.now;
  Post(n, kSoundReqPlay, 1000);
  SoundChannel* c = Chan(n);
  EXPECT_EQ(c->fade_rate, 204);  // 200 * 1024 / 1000
  Advance(500);
  Cycle();
  EXPECT_EQ(c->volume, 99);  // 500 * 204 / 1024
  EXPECT_EQ(StateOf(n), kSoundFading);
  TheSoundTestClock.now = start + 1000;
  Cycle();
  EXPECT_EQ(c->volume, 199);
  TheSoundTestClock.now = start + 1004;
  Cycle();
  EXPECT_EQ(c->volume, 200);
  EXPECT_EQ(StateOf(n), kSoundPlaying);
}

TEST_F(SoundParamsTest, FadeOutEndsAndReleases) {
  ObjectTreeNode* n = Ramp();
  Post(n, kSoundReqPlay, 0);
  Advance(1);
  Cycle();
  ASSERT_EQ(StateOf(n), kSoundPlaying);
  // Over 500 ms: half way at half volume.
  Post(n, kSoundReqFadeOut, 500);
  Advance(250);
  Cycle();
  EXPECT_EQ(Chan(n)->volume, 129);  // 256 + 250 * (-524) / 1024, truncated toward zero
  Advance(250);
  Cycle();
  EXPECT_EQ(Chan(n)->volume, 1);  // the rate was truncated: one more millisecond
  Advance(1);
  Cycle();
  EXPECT_EQ(StateOf(n), kSoundIdle);
  EXPECT_EQ(Chan(n)->buffer, nullptr);
  EXPECT_EQ(Chan(n)->volume, 256);
  EXPECT_EQ(Chan(n)->fade_target, 256);
  EXPECT_EQ(Chan(n)->previous_target, 256);
  for (float v : Mix(100)) ASSERT_EQ(v, 0.0f);
  // A fade-out of 0 ends at the first step at least 1 ms after it.
  Post(n, kSoundReqPlay, 0);
  Advance(1);
  Cycle();
  Post(n, kSoundReqFadeOut, 0);
  EXPECT_EQ(StateOf(n), kSoundFadingOut);
  Advance(1);
  Cycle();
  EXPECT_EQ(StateOf(n), kSoundIdle);
}

TEST_F(SoundParamsTest, PlayDuringAFadeOutRestartsFromTheBeginning) {
  ObjectTreeNode* n = Ramp();
  Post(n, kSoundReqSetStart, 1000);
  Post(n, kSoundReqPlay, 0);
  Advance(1);
  Cycle();
  Post(n, kSoundReqFadeOut, 1000);
  Advance(100);
  Cycle();
  // Two cycles: the first releases, the second plays from 0 and fades in to 256 over 1000 ms.
  const int32_t entry = PostSoundRequest(n, kSoundReqPlay, 1000, nullptr);
  Cycle();
  EXPECT_EQ(SoundRequestRing.done[entry].load(), 0u);
  EXPECT_EQ(StateOf(n), kSoundIdle);
  Cycle();
  EXPECT_EQ(SoundRequestRing.done[entry].load(), 1u);
  EXPECT_EQ(StateOf(n), kSoundFading);
  EXPECT_EQ(Chan(n)->fade_target, 256);
  EXPECT_EQ(Chan(n)->start_ms, 0);
}

TEST_F(SoundParamsTest, TrackerCountsPassesAndEnds) {
  WriteFile("short.wav", kxw::WavFile([] {
              kxw::WavSpec s;
              s.channels = 1;
              s.rate = 44100;
              s.data = kxw::RampPcm16(4410, 1);  // 100 ms
              return s;
            }()));
  ObjectTreeNode* n = Loaded("S0/short", "short.wav", kSoundSourceWav);
  Chan(n)->tracker_loop_count = 2;
  Post(n, kSoundReqSetLoopCount, 2);
  Post(n, kSoundReqPlay, 0);
  Advance(1);
  Cycle();
  const std::vector<float> out = Play(4410 * 3);
  EXPECT_EQ(StateOf(n), kSoundIdle);
  // Two passes, then silence until the tracker ended it.
  EXPECT_EQ(out[2 * 4409], 4409 / 32768.0f);
  EXPECT_EQ(out[2 * 4410], 0.0f);
  EXPECT_EQ(out[2 * 8819], 4409 / 32768.0f);
  for (size_t i = 2 * 8820; i < out.size(); i += 2) ASSERT_EQ(out[i], 0.0f) << i / 2;
  EXPECT_EQ(Chan(n)->tracker_loop_count, 0);
  EXPECT_EQ(Chan(n)->passes_done, 0);
}

TEST_F(SoundParamsTest, PausedFolderResumesFromItsPosition) {
  ObjectTreeNode* folder = MakeNode("S0/music", true);
  ObjectTreeNode* n = Ramp("S0/music/ramp");
  Post(n, kSoundReqPlay, 0);
  Advance(1);
  Cycle();
  Play(441 * 50);  // 500 ms
  Post(folder, kSoundReqPause, 1);
  SoundChannel* c = Chan(n);
  EXPECT_EQ(c->buffer, nullptr);
  EXPECT_NE(c->pause_time, 0u);
  EXPECT_EQ(c->bytes_played, 441 * 50 * 2);
  // Nothing plays and no step fails while the folder holds it.
  for (float v : Play(4410)) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(StopFlag.load(), 0);
  Post(folder, kSoundReqPause, 0);
  ASSERT_NE(c->buffer, nullptr);
  EXPECT_EQ(c->start_ms, 500);
  const std::vector<float> out = Mix(2);
  EXPECT_EQ(out[0], 22050 / 32768.0f);
  EXPECT_EQ(out[2], 22051 / 32768.0f);
}

TEST_F(SoundParamsTest, PlayOnANodePausedWhileLoadedStartsPaused) {
  ObjectTreeNode* n = Ramp();
  Post(n, kSoundReqPause, 1);
  Post(n, kSoundReqPlay, 0);
  EXPECT_EQ(StateOf(n), kSoundFading);
  EXPECT_EQ(Chan(n)->buffer, nullptr);
  for (float v : Play(4410)) ASSERT_EQ(v, 0.0f);
  EXPECT_EQ(StopFlag.load(), 0);
  Post(n, kSoundReqPause, 0);
  EXPECT_NE(Chan(n)->buffer, nullptr);
  // The fade-in held at 0 while paused goes on from there.
  Advance(1);
  Cycle();
  EXPECT_EQ(Mix(2)[2], 1 / 32768.0f);
}

TEST_F(SoundParamsTest, SpeedOnAPausedChannelIsAppliedByTheResume) {
  ObjectTreeNode* n = Ramp();
  Post(n, kSoundReqPlay, 0);
  Post(n, kSoundReqPause, 1);
  Post(n, kSoundReqSetSpeed, 0);
  EXPECT_EQ(Chan(n)->speed, 0);
  Post(n, kSoundReqPause, 0);
  Advance(1);
  Cycle();
  // Half speed: every other output frame lies between two samples.
  const std::vector<float> out = Mix(3);
  EXPECT_EQ(out[2], 0.5f / 32768.0f);
}

bool g_active = true;
const EventPumpBackend kTestPump = {[](void*) { return true; }, [](void*) { return g_active; },
                                    [](void*, int32_t*, int32_t*) { return false; },
                                    [](void*, int32_t* w, int32_t* h) { *w = 640, *h = 480; }, nullptr};

TEST_F(SoundParamsTest, FocusPausesAndResumesTheTree) {
  SetEventPumpBackend(&kTestPump);
  ObjectTreeNode* n = Ramp();
  ObjectTreeNode* muted = Ramp("S0/muted");
  Post(n, kSoundReqPlay, 0);
  Post(muted, kSoundReqPlay, 0);
  Chan(muted)->audible = 0;
  RunWhileInactive.store(0);
  g_active = false;
  Cycle();
  EXPECT_EQ(SoundsPaused, 1);
  EXPECT_EQ(Chan(n)->buffer, nullptr);
  // A script resume while inactive waits for the focus.
  Post(n, kSoundReqPause, 0);
  EXPECT_EQ(Chan(n)->buffer, nullptr);
  g_active = true;
  Cycle();
  EXPECT_EQ(SoundsPaused, 0);
  EXPECT_NE(Chan(n)->buffer, nullptr);
  // The muted sound stays paused, and the engine goes on.
  EXPECT_EQ(Chan(muted)->buffer, nullptr);
  Play(4410);
  EXPECT_EQ(StopFlag.load(), 0);
  // Running while inactive: only the engine's own pause holds sound.
  RunWhileInactive.store(1);
  g_active = false;
  Cycle();
  EXPECT_EQ(SoundsPaused, 0);
  InactivePauseState.store(1);
  Cycle();
  EXPECT_EQ(SoundsPaused, 1);
  InactivePauseState.store(0);
  Cycle();
  EXPECT_EQ(SoundsPaused, 0);
  SetEventPumpBackend(nullptr);
}

// A sound that ends while it is held paused (stopped, reloaded, or faded out inside a paused folder)
// is a fresh sound for the next play: it starts paused while the hold lasts, then plays whole from its
// beginning, and a focus loss and return later carry it on where it stood.
TEST_F(SoundParamsTest, ASoundEndedWhilePausedPlaysAfreshWhenPlayedAgain) {
  enum class Ended { kStop, kReload, kFadeOutInPausedFolder };
  struct Case {
    const char* what;
    Ended how;
    int8_t source;
  };
  const Case cases[] = {
      {"stop, WAV", Ended::kStop, kSoundSourceWav},
      {"reload, WAV", Ended::kReload, kSoundSourceWav},
      {"fade-out in a paused folder, WAV", Ended::kFadeOutInPausedFolder, kSoundSourceWav},
      {"stop, Ogg", Ended::kStop, kSoundSourceOgg},
      {"reload, Ogg", Ended::kReload, kSoundSourceOgg},
      {"fade-out in a paused folder, Ogg", Ended::kFadeOutInPausedFolder, kSoundSourceOgg},
  };
  // The WAV is the ramp (frame n sounds n % 32768); the Ogg a 441 Hz tone at 0.5 for three seconds.
  auto check = [](const Case& c, const std::vector<float>& out, uint32_t first_frame) {
    for (size_t i = 0; i < out.size() / 2; ++i) {
      if (c.source == kSoundSourceWav) {
        ASSERT_EQ(out[2 * i], static_cast<float>((first_frame + i) % 32768) / 32768.0f) << c.what << " frame " << i;
      } else if (i % 441 == 0) {
        float peak = 0;
        for (size_t k = i; k < i + 441 && k < out.size() / 2; ++k) peak = std::max(peak, std::fabs(out[2 * k]));
        ASSERT_GT(peak, 0.3f) << c.what << " frame " << i;
      }
    }
  };
  SetEventPumpBackend(&kTestPump);
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    g_active = true;
    const char* file = c.source == kSoundSourceWav ? "x.wav" : "x.ogg";
    WriteFile(file, c.source == kSoundSourceWav ? kxw::WavFile(RampSpec()) : kxw::OggTone(44100, 1, 3.0, 441, 0.5));
    ObjectTreeNode* folder = MakeNode("S0/music", true);
    ObjectTreeNode* n = Loaded("S0/music/x", file, c.source);
    Post(n, kSoundReqPlay, 0);
    Advance(1);
    Cycle();
    Play(441 * 20);
    ObjectTreeNode* held = n;
    switch (c.how) {
      case Ended::kStop:
        Post(n, kSoundReqPause, 1);
        Post(n, kSoundReqStop, 0);
        Post(n, kSoundReqLoad, 0, file);
        break;
      case Ended::kReload:
        Post(n, kSoundReqPause, 1);
        Post(n, kSoundReqLoad, 0, file);
        Cycle();  // the busy channel is released first; the load runs again
        break;
      case Ended::kFadeOutInPausedFolder:
        held = folder;
        Post(n, kSoundReqFadeOut, 0);
        Post(folder, kSoundReqPause, 1);
        Advance(1);
        Cycle();
        break;
    }
    ASSERT_EQ(StateOf(n), c.how == Ended::kFadeOutInPausedFolder ? kSoundIdle : kSoundLoaded) << c.what;
    // Played while the hold lasts, it starts paused.
    Post(n, kSoundReqPlay, 0);
    EXPECT_EQ(Chan(n)->buffer, nullptr) << c.what;
    for (float v : Play(4410)) ASSERT_EQ(v, 0.0f) << c.what;
    // Resumed, it plays from its beginning, past the first second of its buffer.
    Post(held, kSoundReqPause, 0);
    Advance(1);
    Cycle();
    check(c, Play(441 * 250), 0);
    EXPECT_GE(Chan(n)->bytes_played, 441 * 240 * 2) << c.what;
    // A focus loss holds it; the return carries it on from where it stood.
    RunWhileInactive.store(0);
    g_active = false;
    Cycle();
    ASSERT_EQ(SoundsPaused, 1) << c.what;
    for (float v : Play(4410)) ASSERT_EQ(v, 0.0f) << c.what;
    g_active = true;
    Cycle();
    EXPECT_EQ(SoundsPaused, 0) << c.what;
    check(c, Play(441 * 10), 441 * 250);
    EXPECT_EQ(StopFlag.load(), 0) << c.what;
    EXPECT_TRUE(TheFakeNotices.Take().empty()) << c.what;
  }
  SetEventPumpBackend(nullptr);
}

TEST_F(SoundParamsTest, FadeClockStandsStillWhilePaused) {
  ObjectTreeNode* n = Ramp();
  Post(n, kSoundReqPlay, 1000);
  Advance(250);
  Cycle();
  const int32_t before = Chan(n)->volume;
  Post(n, kSoundReqPause, 1);
  Advance(5000);
  Cycle();
  Post(n, kSoundReqPause, 0);
  Cycle();
  EXPECT_NEAR(Chan(n)->volume, before, 1);
  EXPECT_EQ(StateOf(n), kSoundFading);
}

}  // namespace
