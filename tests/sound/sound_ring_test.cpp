// The request ring: order, skipped entries, requests that wait for the next cycle, a full ring, and
// the volume rules shared with movies.
#include "sound/sound_volume.h"
#include "sound_fixture.h"

namespace {

TEST(SoundVolumeTest, VolumePanAndSpeedRules) {
  // Levels come out as 4000 * log10(v / 256) cut toward zero: 2 gives -8428.8, so -8428. Zero has
  // no logarithm and takes the floor of -10000, as do negative values, while values above 256
  // count as 256.
  const std::vector<std::pair<int32_t, int32_t>> volumes = {{0, -10000},  {-7, -10000}, {256, 0},   {300, 0},
                                                            {128, -1204}, {2, -8428},   {1, -9632}, {255, -6}};
  for (const auto& [v, level] : volumes) EXPECT_EQ(SoundVolumeLevel(v), level) << v;
  // Pan mirrors the volume curve around 256: 384 is 128 away from the right end, so it gives +1204
  // where 128 gives -1204. Unlike volume, a value outside 0 to 512 isn't clamped but falls back to
  // the centre.
  const std::vector<std::pair<int32_t, int32_t>> pans = {{0, -10000}, {256, 0}, {512, 10000}, {128, -1204},
                                                         {384, 1204}, {-1, 0},  {513, 0}};
  for (const auto& [p, level] : pans) EXPECT_EQ(SoundPanLevel(p), level) << p;
  // Speed 0 to 512 spans half to one and a half times the rate: 300 gives 44100 + 22050 * 44 / 256
  // = 47889.8, cut to 47889. Outside that range the rate stays unchanged.
  const std::vector<std::pair<int32_t, uint32_t>> speeds = {{300, 47889}, {256, 44100}, {0, 22050},
                                                            {512, 66150}, {600, 44100}, {-1, 44100}};
  for (const auto& [s, hz] : speeds) EXPECT_EQ(SoundSpeedFrequency(44100, s), hz) << s;
  EXPECT_EQ(SoundSpeedFrequency(11025, 0), 5513u);  // 11025 - 5512
}

class SoundRingTest : public SoundTest {};

TEST_F(SoundRingTest, TheRingHoldsAtMost1023Requests) {
  ObjectTreeNode* n = MakeNode("S0/a");
  // One slot fewer than the ring size can be filled, so a full ring's write index never meets the
  // read index, which would look like an empty ring. The no-op requests leave the volume at 256
  // for the check below.
  for (uint32_t i = 0; i < kSoundRingSize - 1; ++i)
    ASSERT_EQ(PostSoundRequest(n, kSoundReqNop, 0, nullptr), int32_t(i));
  EXPECT_EQ(TakeError(), 0);
  EXPECT_EQ(PostSoundRequest(n, kSoundReqSetVolume, 7, nullptr), -1);
  EXPECT_EQ(TakeError(), 110200);
  // A full ring reports an error but must not stop the sound loop, or the queued requests couldn't
  // run.
  EXPECT_EQ(StopFlag.load(), 0);
  // The queued requests stay and run; the refused one never does.
  EXPECT_EQ(SoundRequestRing.write_index.load(), kSoundRingSize - 1);
  Cycle();
  EXPECT_EQ(SoundRequestRing.read_index.load(), kSoundRingSize - 1);
  EXPECT_EQ(Chan(n)->volume, 256);
  // Waiting for a refused post returns at once.
  WaitSoundRequest(-1);
  EXPECT_GE(PostSoundRequest(n, kSoundReqSetVolume, 7, nullptr), 0);
}

TEST_F(SoundRingTest, EntriesWithoutANodeAreSkipped) {
  ObjectTreeNode* n = MakeNode("S0/a");
  const int32_t skipped = PostSoundRequest(nullptr, kSoundReqSetVolume, 1, nullptr);
  const int32_t after = PostSoundRequest(n, kSoundReqSetVolume, 99, nullptr);
  Cycle();
  // A skipped entry still has to be marked done and must not hold up the request behind it.
  EXPECT_EQ(SoundRequestRing.done[skipped].load(), 1u);
  EXPECT_EQ(SoundRequestRing.done[after].load(), 1u);
  EXPECT_EQ(Chan(n)->volume, 99);
}

TEST_F(SoundRingTest, ALoadOnABusyChannelTakesTwoCycles) {
  WriteFile("a.wav", kxw::WavFile([] {
              kxw::WavSpec s;
              s.data = kxw::ConstantPcm16(4410, 2, 100);
              return s;
            }()));
  ObjectTreeNode* n = Loaded("S0/a", "a.wav", kSoundSourceWav);
  Post(n, kSoundReqPlay, 0);
  ASSERT_EQ(StateOf(n), kSoundFading);
  // PostSoundRequest only queues, so both requests are still pending when the next cycle starts on
  // a fading channel.
  const int32_t load = PostSoundRequest(n, kSoundReqLoad, 0, "a.wav");
  const int32_t behind = PostSoundRequest(n, kSoundReqSetVolume, 50, nullptr);
  Cycle();
  // The first cycle only brings the busy channel to idle. The load stays pending and the volume
  // request behind it waits too, which keeps requests in order; the sleep drops to 3 ms until the
  // load has run.
  EXPECT_EQ(StateOf(n), kSoundIdle);
  EXPECT_EQ(SoundRequestRing.done[load].load(), 0u);
  EXPECT_EQ(SoundRequestRing.done[behind].load(), 0u);
  EXPECT_EQ(SoundCycleSleepMs(), 3u);
  Cycle();
  EXPECT_EQ(StateOf(n), kSoundLoaded);
  EXPECT_EQ(SoundRequestRing.done[behind].load(), 1u);
  EXPECT_EQ(SoundCycleSleepMs(), 20u);
}

TEST_F(SoundRingTest, LoadNamesLongerThanASlotAreRefused) {
  ObjectTreeNode* n = MakeNode("S0/a");
  // The limit counts the terminating zero: 255 characters fill 256 bytes, and one more character
  // is refused.
  EXPECT_EQ(PostSoundRequest(n, kSoundReqLoad, 0, std::string(255, 'a').c_str()) >= 0, true);
  EXPECT_EQ(PostSoundRequest(n, kSoundReqLoad, 0, std::string(256, 'a').c_str()), -1);
}

TEST_F(SoundRingTest, TheStopFlagTurnsSoundsDownAndEndsTheLoop) {
  WriteFile("a.wav", kxw::WavFile([] {
              kxw::WavSpec s;
              s.data = kxw::ConstantPcm16(44100, 2, 100);
              return s;
            }()));
  ObjectTreeNode* n = Loaded("S0/a", "a.wav", kSoundSourceWav);
  Post(n, kSoundReqPlay, 0);
  StopFlag.store(1);
  EXPECT_EQ(Cycle(), 1);
  EXPECT_EQ(StateOf(n), kSoundIdle);
  SoundShutdownChannels();
  EXPECT_EQ(Chan(n)->buffer, nullptr);
  EXPECT_EQ(Chan(n)->file_image, nullptr);
  // Ending through the stop flag is a normal shutdown, so no message box may appear.
  EXPECT_TRUE(TheFakeNotices.Take().empty());
}

TEST_F(SoundRingTest, UnknownCodesGiveTheInternalErrorText) {
  char text[512];
  SoundErrorText(-10560, text, sizeof(text));
  EXPECT_NE(std::string(text).find("10560"), std::string::npos);
  EXPECT_NE(std::string(text).find(Utf8ToCp932("内部エラー")), std::string::npos);
  // A known code has its own text, compared whole, with the number shown without its minus sign.
  SoundErrorText(-340, text, sizeof(text));
  EXPECT_EQ(std::string(text), Utf8ToCp932("エラー番号：340\n\nサウンド再生位置取得エラーです。"));
}

}  // namespace
