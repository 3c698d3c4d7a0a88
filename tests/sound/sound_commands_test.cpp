// The sound commands in writer-made scripts: nodes made and found, files located and loaded, the
// requests in their order, deletion, and the information queries. The sound thread's cycles run on
// the commands' waits (the test clock), so every waited request has completed when a command returns.
#include "e2e/vm_game_fixture.h"
#include "script/data/compiler_file_table.h"
#include "sound/sound_commands.h"
#include "sound_fixture.h"
#include "support/writer/command_schema_sound.h"

namespace {

using kxw::ArgSpec;
namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr uint16_t kOut = 1000;
constexpr uint16_t kText = 1001;
constexpr uint16_t kFloat = 1002;

// Fixture for scripts that drive the sound commands against the fake device. SetUp builds the name
// slots, request handlers, commands and sound tree on top of the VM game; TearDown undoes the
// sound side before handing over to the base class. Several tests call the pair by hand to start
// over within one test body.
class SoundCommandTest : public VmGameTest {
 protected:
  void SetUp() override {
    VmGameTest::SetUp();
    // The base fixture's fake clock has to give way to the sound test clock, whose sleep also runs
    // a sound cycle. Without that, a command waiting on a request would have nothing to complete
    // it. TearDown puts a fake clock back before the base class tears down.
    RemoveFakeClock();
    TheSoundTestClock = SoundTestClock{};
    SetClockOverride(&kSoundTestClock);
    InstallFakeAudioDevice();
    SoundEnabled = 1;
    ASSERT_EQ(InitDirectSound(), 1);
    ASSERT_EQ(AllocSoundNameSlots(), 0);
    InstallSoundRequestHandlers();
    RegisterSoundCommands();
    ASSERT_EQ(CreateSoundTree(), 0);
  }
  void TearDown() override {
    FreeSoundTree();
    ResetSoundRequestRing();
    ResetSoundState();
    RemoveFakeAudioDevice();
    SetClockOverride(nullptr);
    InstallFakeClock(0);
    VmGameTest::TearDown();
  }

  void AddFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(kxw::WriteBytesFile(folder_ + "/" + name, bytes));
  }

  // Runs one script; the first numbered error (0 for none).
  int32_t Run(const std::function<void(kxw::ScriptWriter&)>& body) {
    kxw::GameSpec game;
    game.config.sound = 1;
    // The starting values are ones no query here should return, so a test can tell a stored 0 or
    // empty string from a variable that was never written.
    game.decls = {IntVar(kOut, -99), StrVar(kText, "old"), FloatVar(kFloat, -9.5)};
    return RunScript(std::move(game), "snd.kxs", body);
  }

  static void Advance(uint32_t ms) { TheSoundTestClock.now += ms; }
  static int Cycle() { return SoundCycle(); }
  static std::vector<float> Mix(uint32_t frames) { return StepFakeAudio(frames); }
  // Takes the full tree path: a script's "bgm" is found here as "S0/bgm". Kind 0 finds a sound and
  // kind 1 a folder, so a folder is missed unless 1 is passed.
  static ObjectTreeNode* Node(const char* path, uint8_t kind = 0) { return FindTreeNode(&SoundTreeRoot, path, kind); }
  // Stereo 16-bit PCM held at 8192, a quarter of full scale, so a playing tone is never mistaken
  // for silence. At 44100 Hz the default length is one second, and 22050 frames give 500 ms.
  static std::vector<uint8_t> Tone(uint32_t frames = 44100) {
    kxw::WavSpec s;
    s.data = kxw::ConstantPcm16(frames, 2, 8192);
    return kxw::WavFile(s);
  }
};

ArgSpec Path(const std::string& p) { return StrArg(kw::kSoundPath, p); }
ArgSpec File(const std::string& f) { return StrArg(kw::kSoundFile, f); }
ArgSpec K(uint8_t keyword, int64_t v) { return IntArg(keyword, v); }
// Passes a reference to the variable, not its value, so the query can store its answer there.
ArgSpec Result(uint16_t var) { return kxw::Arg(kw::kInfoSoundResult, Ref(var)); }

TEST_F(SoundCommandTest, LoadAndPlayWithAFadeIn) {
  AddFile("bgm.wav", Tone());
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              // The file is named without its extension and found as bgm.wav. With a fade time
              // given, the volume of 200 becomes the fade's target instead of taking effect at
              // once.
              s.Cmd(cmd::kSound, {Path("bgm"), File("bgm"), K(kw::kSoundVolume, 200), K(kw::kSoundPlay, 1),
                                  K(kw::kSoundFade, 2000), K(kw::kSoundPan, 100), K(kw::kSoundLoops, 3)});
              s.Cmd(cmd::kSoundGetInfo, {Path("bgm"), K(kw::kInfoSoundPlaying, 1), Result(kOut)});
              s.Cmd(cmd::kSoundGetInfo, {Path("bgm"), K(kw::kInfoSoundFile, 1), Result(kText)});
            }),
            0);
  ObjectTreeNode* n = Node("S0/bgm");
  ASSERT_NE(n, nullptr);
  SoundChannel* c = Chan(n);
  EXPECT_EQ(Int(kOut), 1);
  EXPECT_EQ(Str(kText), "bgm.wav");
  EXPECT_EQ(c->source_type, kSoundSourceWav);
  EXPECT_EQ(StateOf(n), kSoundFading);
  EXPECT_EQ(c->fade_target, 200);
  EXPECT_EQ(c->fade_time, 2000);
  EXPECT_EQ(c->pan, 100);
  EXPECT_EQ(c->tracker_loop_count, 3);
  // The first refill met the end of the one-second sound: one decoded pass is counted off.
  EXPECT_EQ(c->decoder_loop_count, 2);
  // The fade rises from 0 to 200 over 2 s.
  Advance(1000);
  Cycle();
  EXPECT_EQ(c->volume, 99);  // 1000 * (200 * 1024 / 2000) / 1024
  // The rate is cut from 102.4 to 102, so at exactly 2000 ms the volume would be 2000 * 102 / 1024
  // = 199. The extra 10 ms carries it to the target, which ends the fade.
  Advance(1010);
  Cycle();
  EXPECT_EQ(c->volume, 200);
  EXPECT_EQ(StateOf(n), kSoundPlaying);
}

TEST_F(SoundCommandTest, NodesAreMadeOnlyWhenAFileOrAFolderAsksForThem) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kSound, {Path("ghost"), K(kw::kSoundVolume, 10)});  // nothing
              // The trailing slash is what asks for a folder; the same form without a slash or a
              // file, as in the line before, makes nothing and raises no error.
              s.Cmd(cmd::kSound, {Path("fx/"), K(kw::kSoundVolume, 128)});   // a folder
              s.Cmd(cmd::kSound, {Path("fx/missing"), File("nothere")});     // a node, no sound
            }),
            0);
  EXPECT_EQ(Node("S0/ghost"), nullptr);
  ObjectTreeNode* folder = Node("S0/fx", 1);
  ASSERT_NE(folder, nullptr);
  // Runs whatever the commands left in the ring, so the folder's volume is checked after its
  // request has been carried out.
  Cycle();
  EXPECT_EQ(Chan(folder)->volume, 128);
  ObjectTreeNode* missing = Node("S0/fx/missing");
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(StateOf(missing), kSoundIdle);
  EXPECT_EQ(Chan(missing)->source_type, kSoundSourceNone);
}

TEST_F(SoundCommandTest, Refusals) {
  struct Case {
    std::vector<ArgSpec> args;
    int32_t error;
  };
  // In order: a folder path combined with a file, a sound under a folder that does not exist, a
  // volume one past the full 256, and a pan below 0. The last two share the error for values out
  // of range.
  const std::vector<Case> cases = {
      {{Path("newfolder/"), File("x")}, 101292},
      {{Path("nofolder/a"), File("x")}, 100230},
      {{Path("a"), File("x"), K(kw::kSoundVolume, 257)}, 101000},
      {{Path("a"), File("x"), K(kw::kSoundPan, -1)}, 101000},
  };
  for (const Case& c : cases) {
    // The test framework has already run SetUp once and will run TearDown once more at the end, so
    // each pass tears down first and sets up again. This keeps nodes made by one case out of the
    // next.
    TearDown();
    SetUp();
    const int32_t error = Run([&](kxw::ScriptWriter& s) { s.Cmd(cmd::kSound, c.args); });
    EXPECT_EQ(error, c.error) << c.args[0].keyword;
  }
}

// A file found under a sound's name whose type is not WAV or Ogg: a pack entry stored as a picture, and
// a file of the compiler's list (that list has no types). The command refuses it, the node it made
// stays idle and nothing is loaded.
TEST_F(SoundCommandTest, AFoundFileOfAnotherTypeIsRefused) {
  struct Case {
    const char* where;
    bool in_pack;
  };
  const std::vector<Case> cases = {{"pack entry typed as a PNG", true}, {"compiler list entry", false}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    std::filesystem::current_path(folder_);
    if (c.in_pack) {
      // The bytes are a well-formed WAV in both cases, so the refusal comes from the type the file
      // was found with and not from damaged contents.
      const kxw::PackImage pack = kxw::BuildPack({{"voice.ogg", Tone(441), false, true, 2}});
      ASSERT_TRUE(kxw::WriteBytesFile(folder_ + "/voice.kxp", pack.bytes));
      // The pack was written behind the path cache's back; the cache is dropped so that building
      // the directory sees the new file.
      ForgetHostPathCache();
      ASSERT_EQ(BuildPackDirectory(), 0);
    } else {
      static const char kName[] = "voice.ogg";
      // The table entry is given a raw pointer to these bytes. Static storage keeps them alive
      // after this block ends, while the script looks the file up.
      static const std::vector<uint8_t> kData = Tone(441);
      CompilerFileTable.files.push_back({kName, static_cast<uint32_t>(kData.size()), kData.data()});
    }
    EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
                s.Cmd(cmd::kSound, {Path("v"), File("voice"), K(kw::kSoundPlay, 1)});
                s.Cmd(cmd::kSoundGetInfo, {Path("v"), K(kw::kInfoSoundLoaded, 1), Result(kOut)});
              }),
              100030)
        << c.where;
    // Takes the added entry out again so that later cases and tests do not find it.
    ResetCompilerFileTable();
    ObjectTreeNode* n = Node("S0/v");
    ASSERT_NE(n, nullptr) << c.where;
    EXPECT_EQ(StateOf(n), kSoundIdle) << c.where;
    EXPECT_EQ(Chan(n)->source_type, kSoundSourceNone) << c.where;
    EXPECT_EQ(Chan(n)->file_image, nullptr) << c.where;
  }
}

TEST_F(SoundCommandTest, ABrokenFileStopsTheEngineOnceWithoutHanging) {
  // A PNG signature under a .wav name: the lookup accepts the file by its name, and the failure
  // comes only when the sound thread loads it.
  AddFile("pic.wav", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0});
  // Run returns 0 because this failure is reported through a notice box and not as a numbered
  // script error.
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kSound, {Path("a"), File("pic"), K(kw::kSoundPlay, 1)}); }), 0);
  // The run stops (the fixture clears its stop afterwards); one box, and the command did not hang.
  const std::vector<RecordedNotice> seen = TheFakeNotices.Take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, "DEBUG Message");
  EXPECT_NE(seen[0].text.find("10040"), std::string::npos);
  // The failing cycle returns nonzero, and the test clock's sleep then marks the thread as ended.
  // That state is what releases the waiting command.
  EXPECT_EQ(ReadThreadState(&SoundThreadState), kThreadEnded);
}

TEST_F(SoundCommandTest, DeleteRemovesAFolderDeepestFirst) {
  AddFile("a.wav", Tone(4410));
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kSound, {Path("m/")});
              s.Cmd(cmd::kSound, {Path("m/in/")});
              s.Cmd(cmd::kSound, {Path("m/in/x"), File("a"), K(kw::kSoundPlay, 1)});
              s.Cmd(cmd::kSound, {Path("m/y"), File("a"), K(kw::kSoundPlay, 1)});
              s.Cmd(cmd::kSound, {Path("solo"), File("a"), K(kw::kSoundPlay, 1)});
              // One delete has to take the nested folder "m/in/" and both playing sounds with it.
              s.Cmd(cmd::kSoundDelete, {Path("m/")});
              s.Cmd(cmd::kSoundDelete, {Path("solo")});
              // Deleting a path that has no node is accepted without an error.
              s.Cmd(cmd::kSoundDelete, {Path("nobody")});
              s.Cmd(cmd::kSoundGetInfo, {Path("solo"), K(kw::kInfoSoundPlaying, 1), Result(kOut)});
            }),
            0);
  EXPECT_EQ(Node("S0/m", 1), nullptr);
  EXPECT_EQ(Node("S0/solo"), nullptr);
  EXPECT_EQ(Int(kOut), 0);
  // Only "S0" is left, and nothing plays.
  ObjectTreeNode* s0 = Node("S0", 1);
  ASSERT_NE(s0, nullptr);
  EXPECT_EQ(s0->first_child, nullptr);
  // The tone is a constant nonzero level, so a buffer left playing after its node was deleted
  // would show up in these frames.
  for (float v : Mix(100)) ASSERT_EQ(v, 0.0f);
}

TEST_F(SoundCommandTest, InformationQueries) {
  AddFile("a.wav", Tone(22050));
  struct Case {
    std::vector<ArgSpec> query;
    int64_t expected;
  };
  // The sound is loaded but not played, hence playing and position are 0. Its 22050 frames at
  // 44100 Hz last 500 ms, and 44100 * 2 channels * 2 bytes give 176400 bytes per second.
  const std::vector<Case> cases = {
      {{K(kw::kInfoSoundLoaded, 1)}, 1},
      {{K(kw::kInfoSoundAudible, 1)}, 1},
      {{K(kw::kInfoSoundPlaying, 1)}, 0},
      {{K(kw::kInfoSoundVolume, 1)}, 256},
      {{K(kw::kInfoSoundSpeed, 1), K(kw::kInfoSoundPan, 1)}, 256},  // pan is asked first
      {{K(kw::kInfoSoundType, 1)}, 2},
      {{K(kw::kInfoSoundLength, 1)}, 500},
      {{K(kw::kInfoSoundLoopEnd, 1)}, 500},
      {{K(kw::kInfoSoundRate, 1), K(kw::kInfoSoundChannels, 1)}, 44100},  // the last one given stays
      {{K(kw::kInfoSoundBits, 1)}, 16},
      {{K(kw::kInfoSoundBytesPerSecond, 1)}, 176400},
      {{K(kw::kInfoSoundBytesPerSecond2, 1)}, 176400},
      {{K(kw::kInfoSoundPosition, 1)}, 0},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    AddFile("a.wav", Tone(22050));
    std::vector<ArgSpec> q = c.query;
    q.insert(q.begin(), Path("a"));
    q.push_back(Result(kOut));
    EXPECT_EQ(Run([&](kxw::ScriptWriter& s) {
                s.Cmd(cmd::kSound, {Path("a"), File("a")});
                s.Cmd(cmd::kSoundGetInfo, q);
              }),
              0);
    EXPECT_EQ(Int(kOut), c.expected) << int(c.query[0].keyword);
  }
}

TEST_F(SoundCommandTest, MissingNodesGiveDefaultsAndNoResultStoresNothing) {
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kSoundGetInfo, {Path("none"), K(kw::kInfoSoundVolume, 1), Result(kOut)});
              s.Cmd(cmd::kSoundGetInfo, {Path("none"), K(kw::kInfoSoundFile, 1), Result(kText)});
              // A numeric answer can also go to a float variable, where the default arrives as
              // 0.0.
              s.Cmd(cmd::kSoundGetInfo, {Path("none"), K(kw::kInfoSoundVolume, 1), Result(kFloat)});
            }),
            0);
  EXPECT_EQ(Int(kOut), 0);
  EXPECT_EQ(Str(kText), "");
  EXPECT_EQ(Float(kFloat), 0.0);
  TearDown();
  SetUp();
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kSound, {Path("f/")});
              // The folder exists, so the query has an answer, but no result variable is given;
              // kOut must keep its starting -99.
              s.Cmd(cmd::kSoundGetInfo, {Path("f/"), K(kw::kInfoSoundVolume, 1)});
            }),
            0);
  EXPECT_EQ(Int(kOut), -99);
}

TEST_F(SoundCommandTest, PauseAndResumeAreWaitedFor) {
  AddFile("a.wav", Tone());
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) {
              s.Cmd(cmd::kSound, {Path("a"), File("a"), K(kw::kSoundPlay, 1)});
              // No file is needed here because the node already exists; the command acts on the
              // sound found at the path.
              s.Cmd(cmd::kSound, {Path("a"), K(kw::kSoundPause, 1)});
              s.Cmd(cmd::kSoundGetInfo, {Path("a"), K(kw::kInfoSoundPaused, 1), Result(kOut)});
            }),
            0);
  EXPECT_EQ(Int(kOut), 1);
  // Pausing releases the device buffer instead of just halting it, so a null buffer is the sign of
  // a paused sound.
  EXPECT_EQ(Chan(Node("S0/a"))->buffer, nullptr);
}

// A full ring refuses the command's posts with 110200; the command goes on without waiting for what
// was never queued, and the requests already queued still run.
TEST_F(SoundCommandTest, AFullRingRefusesPostsAndTheCommandGoesOn) {
  AddFile("a.wav", Tone(4410));
  // One slot stays unused, so the ring is full at kSoundRingSize - 1 entries. The requests do
  // nothing and have no node, which leaves the script's sound untouched when they run.
  for (uint32_t i = 0; i + 1 < kSoundRingSize; ++i) ASSERT_GE(PostSoundRequest(nullptr, kSoundReqNop, 0, nullptr), 0);
  // Nothing drains the ring while the script runs: a wait for a queued request would never end.
  TheSoundTestClock.cycle_on_sleep = false;
  EXPECT_EQ(
      Run([](kxw::ScriptWriter& s) {
        s.Cmd(cmd::kSound, {Path("a"), File("a"), K(kw::kSoundVolume, 9), K(kw::kSoundPlay, 1), K(kw::kSoundPause, 1)});
        s.Cmd(cmd::kSoundGetInfo, {Path("a"), K(kw::kInfoSoundLoaded, 1), Result(kOut)});
      }),
      110200);
  // A refused post is a script error only; it must not stop the engine.
  EXPECT_EQ(StopFlag.load(), 0);
  EXPECT_EQ(Int(kOut), 1);  // the source type was set before the refused load
  ObjectTreeNode* n = Node("S0/a");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(StateOf(n), kSoundIdle);
  // The index still stands where the filler left it, so none of the command's own requests got in.
  EXPECT_EQ(SoundRequestRing.write_index.load(), kSoundRingSize - 1);
  Cycle();
  EXPECT_EQ(SoundRequestRing.read_index.load(), kSoundRingSize - 1);
  // The cycle has emptied the ring, so posting works again after a refusal.
  EXPECT_GE(PostSoundRequest(n, kSoundReqSetVolume, 7, nullptr), 0);
}

TEST_F(SoundCommandTest, SoundOffDoesNothing) {
  // Switched off after SetUp, so the device, tree and commands are in place and the flag alone
  // makes the command return without a node or an error.
  SoundEnabled = 0;
  AddFile("a.wav", Tone());
  EXPECT_EQ(Run([](kxw::ScriptWriter& s) { s.Cmd(cmd::kSound, {Path("a"), File("a"), K(kw::kSoundPlay, 1)}); }), 0);
  EXPECT_EQ(Node("S0/a"), nullptr);
}

}  // namespace
