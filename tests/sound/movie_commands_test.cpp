// The movie commands over the fake media library (and once over the real one): definition,
// rectangle, volume, both back ends' start, stop and end, and placement in the main window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "platform/gui_call_queue.h"
#include "platform/host_path.h"
#include "platform/mpv/mpv_movie.h"
#include "script/vars/assign_op.h"
#include "sound/clip_to_client_cases.h"
#include "sound/media_command_fixture.h"
#include "sound/movie_commands.h"
#include "sound/movie_rect.h"
#include "sound/movie_volume.h"
#include "support/odd_files.h"

namespace {

namespace cmd = kxw::cmd;
namespace kw = kxw::kw;

constexpr uint16_t kResult = 1000;

class MovieCommandsTest : public MediaGameTest {
 protected:
  void SetUp() override {
    MediaGameTest::SetUp();
    AddFile("op.y4m", kxw::BuildMovieY4m({}));
  }

  // The movie's state as the scripts read it: playing, x, y, width, height, volume.
  std::vector<int64_t> Info() {
    std::vector<int64_t> out;
    for (uint8_t k = kw::kMovieInfoPlaying; k <= kw::kMovieInfoVolume; ++k) {
      EXPECT_EQ(RunMore({IntVar(kResult)},
                        [&](kxw::ScriptWriter& s) {
                          s.Cmd(cmd::kMovieGetInfo, {IntArg(k, 1), Arg(kw::kMovieInfoResult, Ref(kResult))});
                        }),
                0);
      out.push_back(Int(kResult));
    }
    return out;
  }
};

TEST_F(MovieCommandsTest, PathAloneDefinesAFullWindowMovieThatPlaysLater) {
  EXPECT_EQ(Run({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "OP.Y4M")}); }), 0);
  EXPECT_STREQ(MovieState.path, "op.y4m");
  EXPECT_EQ(TheFakeMovies.movies.size(), 0u);
  EXPECT_EQ(Info(), (std::vector<int64_t>{0, 0, 0, 640, 480, 256}));

  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {IntArg(kw::kMoviePlay, 1)}); }), 0);
  const FakeMovie m = TheFakeMovies.Latest();
  ASSERT_TRUE(m.open);
  // The library gets a name of the file the engine opened, waits for it to load and closes it at the
  // end.
  char* real = realpath(RealPath("op.y4m").c_str(), nullptr);
  EXPECT_EQ(m.opened, real);
  free(real);
  EXPECT_EQ(m.path.rfind("/proc/self/fd/", 0), 0u) << m.path;
  EXPECT_FALSE(m.keep_open);
  EXPECT_GT(m.wait_ms, 0);
  EXPECT_EQ(MovieScreen.graph_playing.load(), 1);
  const FakeChildWindow video = TheFakeChildWindows.Child(MovieGraph.child.load());
  EXPECT_TRUE(video.exists);
  EXPECT_EQ(video.parent, 0);
  EXPECT_EQ(video.rect.x, 0);
  EXPECT_EQ(video.rect.width, 640);
  EXPECT_EQ(video.rect.height, 480);
}

TEST_F(MovieCommandsTest, RectangleOperatorsAccumulateAndANewDefinitionResetsWhatItLacks) {
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kMovie,
                        {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMovieX, 10), IntArg(kw::kMovieWidth, 100)});
                  s.Cmd(cmd::kMovie, {OpArg(kw::kMovieX, 5, kAssignAdd)});
                  s.Cmd(cmd::kMovie, {OpArg(kw::kMovieX, 5, kAssignAdd), OpArg(kw::kMovieWidth, 2, kAssignMul)});
                  // An operator the setting does not take leaves it.
                  s.Cmd(cmd::kMovie, {OpArg(kw::kMovieY, 9, kAssignMod)});
                }),
            0);
  EXPECT_EQ(Info(), (std::vector<int64_t>{0, 20, 0, 200, 480, 256}));
  // Only the low 32 bits are kept.
  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {IntArg(kw::kMovieY, 0x100000007)}); }), 0);
  EXPECT_EQ(MovieState.y.load(), 7);
  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m")}); }), 0);
  EXPECT_EQ(Info(), (std::vector<int64_t>{0, 0, 0, 640, 480, 256}));
}

TEST_F(MovieCommandsTest, VolumeOfEachBackEnd) {
  struct Case {
    int32_t v, level, mci;
  };
  for (const Case& c : {Case{0, -10000, 0}, Case{128, -1204, 500}, Case{256, 0, 1000}, Case{1, -9632, 3}}) {
    EXPECT_EQ(MovieVolumeHundredthsDb(c.v), c.level) << c.v;
    EXPECT_EQ(MciMovieVolume(c.v), c.mci) << c.v;
  }
  // The library's cubic volume: -1204 is a quarter of the amplitude, which it plays at 63.
  EXPECT_DOUBLE_EQ(LibraryVolumeFromHundredthsDb(0), 100.0);
  EXPECT_NEAR(LibraryVolumeFromHundredthsDb(-1204), 63.0, 0.1);
  EXPECT_EQ(LibraryVolumeFromHundredthsDb(-10000), 0.0);
  EXPECT_NEAR(LibraryVolumeFromMci(125), 50.0, 1e-9);

  // The volume reaches the playing movie at once, for either back end.
  for (uint8_t backend : {1, 0}) {
    MovieBackend = backend;
    EXPECT_EQ(RunMore({},
                      [](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                        s.Cmd(cmd::kMovie, {IntArg(kw::kMovieVolume, 0)});
                      }),
              0);
    EXPECT_EQ(TheFakeMovies.Latest().volume, 0.0) << int(backend);
    EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {IntArg(kw::kMovieVolume, 256)}); }), 0);
    EXPECT_EQ(TheFakeMovies.Latest().volume, 100.0) << int(backend);
  }
  // Outside 0..256 the argument check refuses it.
  EXPECT_NE(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {IntArg(kw::kMovieVolume, 257)}); }), 0);
}

TEST_F(MovieCommandsTest, LetterboxedFullScreenPlacesTheMovieOnThePicture) {
  // 640 x 480 shown at 1440 x 1080 in a 1920 x 1080 screen: the picture starts at 240.
  SetDisplay(1920, 1080, 1440, 1080);
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                }),
            0);
  HostChildRect r = TheFakeChildWindows.Child(MovieGraph.child.load()).rect;
  EXPECT_EQ(r.x, 240);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 1440);
  EXPECT_EQ(r.height, 1080);

  // A movie away from the origin starts where it stays after a resize: its origin scales too.
  EXPECT_EQ(RunMore({},
                    [](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kMovie,
                            {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMovieX, 64), IntArg(kw::kMovieY, 48),
                             IntArg(kw::kMovieWidth, 320), IntArg(kw::kMovieHeight, 240), IntArg(kw::kMoviePlay, 1)});
                    }),
            0);
  r = TheFakeChildWindows.Child(MovieGraph.child.load()).rect;
  EXPECT_EQ(r.x, 240 + 144);
  EXPECT_EQ(r.y, 108);
  EXPECT_EQ(r.width, 720);
  EXPECT_EQ(r.height, 540);
  // Back to a window at the picture's own size: the video follows.
  SetDisplay(640, 480, 640, 480);
  FitMediaWindows();
  r = TheFakeChildWindows.Child(MovieGraph.child.load()).rect;
  EXPECT_EQ(r.x, 64);
  EXPECT_EQ(r.y, 48);
  EXPECT_EQ(r.width, 320);
  EXPECT_EQ(r.height, 240);
}

TEST_F(MovieCommandsTest, RectangleArithmeticDoesNotOverflow) {
  MoviePlacementInput in = {640, 480, 1440, 1080, 1920, 1080, false};
  const MoviePixelRect r = MovieRectInClient(in, INT32_MAX, INT32_MIN, INT32_MAX, 100);
  EXPECT_EQ(r.x, INT32_MAX);
  EXPECT_EQ(r.y, INT32_MIN);
  EXPECT_EQ(r.width, INT32_MAX);
  EXPECT_EQ(r.height, 225);
  // The first back end under the cover scaling refits the picture: a tall output gets the full width.
  in = {640, 480, 0, 0, 800, 1000, true};
  const MoviePixelRect area = PictureArea(in);
  EXPECT_EQ(area.x, 0);
  EXPECT_EQ(area.y, 200);
  EXPECT_EQ(area.width, 800);
  EXPECT_EQ(area.height, 600);
  // A logical size of 0 leaves the values unscaled.
  in = {0, 0, 1440, 1080, 1440, 1080, false};
  EXPECT_EQ(MovieRectInClient(in, 3, 4, 5, 6).width, 5);
}

TEST_F(MovieCommandsTest, TheVideoWindowIsTheMovieCutToTheClientArea) {
  for (const ClipToClientCase& c : kClipToClientCases) {
    SCOPED_TRACE(c.what);
    const MovieVideoPlacement p = ClipMovieToClient(c.movie, c.client_width, c.client_height);
    EXPECT_EQ((std::vector<int32_t>{p.child.x, p.child.y, p.child.width, p.child.height}),
              (std::vector<int32_t>{c.child.x, c.child.y, c.child.width, c.child.height}));
    EXPECT_EQ((std::vector<int32_t>{p.view.window_width, p.view.window_height, p.view.x, p.view.y, p.view.width,
                                    p.view.height}),
              (std::vector<int32_t>{c.view.window_width, c.view.window_height, c.view.x, c.view.y, c.view.width,
                                    c.view.height}));
  }
}

TEST_F(MovieCommandsTest, AMovieLargerThanTheWindowGetsAWindowOfTheVisiblePart) {
  for (uint8_t backend : {1, 0}) {
    SCOPED_TRACE(int(backend));
    MovieBackend = backend;
    SetDisplay(kLogicalWidth, kLogicalHeight, kLogicalWidth, kLogicalHeight);
    EXPECT_EQ(RunMore({},
                      [](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMovieX, -100),
                                            IntArg(kw::kMovieY, 40), IntArg(kw::kMovieWidth, 100000),
                                            IntArg(kw::kMovieHeight, 60000), IntArg(kw::kMoviePlay, 1)});
                      }),
              0);
    const int32_t child = (backend == 1 ? MovieGraph : MciMovie).child.load();
    HostChildRect r = TheFakeChildWindows.Child(child).rect;
    EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}), (std::vector<int32_t>{0, 40, 640, 440}));
    MovieView v = TheFakeMovies.Latest().view;
    EXPECT_EQ((std::vector<int32_t>{v.window_width, v.window_height, v.x, v.y, v.width, v.height}),
              (std::vector<int32_t>{640, 440, -100, 0, 66276, 60000}));
    // Shown twice as large, the picture moves with the window and stays cut to it.
    SetDisplay(1280, 960, 1280, 960);
    FitMediaWindows();
    r = TheFakeChildWindows.Child(child).rect;
    EXPECT_EQ((std::vector<int32_t>{r.x, r.y, r.width, r.height}), (std::vector<int32_t>{0, 80, 1280, 880}));
    v = TheFakeMovies.Latest().view;
    EXPECT_EQ((std::vector<int32_t>{v.window_width, v.window_height, v.x, v.y, v.width, v.height}),
              (std::vector<int32_t>{1280, 880, -200, 0, 67016, 66416}));
  }
}

TEST_F(MovieCommandsTest, SecondBackEndEndReleasesTheMovieAndAStopAfterIsHarmless) {
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                }),
            0);
  const uint32_t movie = MovieGraph.movie.load();
  const int32_t child = MovieGraph.child.load();
  ASSERT_NE(movie, 0u);
  FakeMovieEnd(movie, MovieEnd::kFinished);
  EXPECT_EQ(Info()[0], 0);
  EXPECT_EQ(MovieGraph.movie.load(), 0u);
  EXPECT_FALSE(TheFakeChildWindows.Child(child).exists);
  EXPECT_EQ(TheFakeMovies.OpenCount(), 0);
  // A late end of the released movie changes nothing.
  FakeMovieEnd(movie, MovieEnd::kFinished);
  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovieStop, {}); }), 0);
  EXPECT_EQ(MovieState.path[0], '\0');
  EXPECT_TRUE(TheFakeChildWindows.Existing().empty());

  // A decode error mid-play ends the movie the same way.
  EXPECT_EQ(RunMore({},
                    [](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                    }),
            0);
  FakeMovieEnd(MovieGraph.movie.load(), MovieEnd::kFailed);
  EXPECT_EQ(MovieScreen.graph_playing.load(), 0);
  EXPECT_EQ(TheFakeMovies.OpenCount(), 0);
}

TEST_F(MovieCommandsTest, FirstBackEndEndKeepsTheDeviceOpenUntilTheStopCommand) {
  MovieBackend = 0;
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                }),
            0);
  const uint32_t movie = MciMovie.movie.load();
  ASSERT_NE(movie, 0u);
  EXPECT_TRUE(TheFakeMovies.Movie(movie).keep_open);
  EXPECT_EQ(MovieScreen.mci_open.load(), 1u);
  FakeMovieEnd(movie, MovieEnd::kFinished);
  EXPECT_EQ(MovieScreen.graph_playing.load(), 0);
  // The last frame stays on screen and the screen stays the movie's.
  EXPECT_EQ(MovieScreen.mci_open.load(), 1u);
  EXPECT_TRUE(TheFakeMovies.Movie(movie).open);
  EXPECT_TRUE(TheFakeChildWindows.Child(MciMovie.child.load()).exists);

  // Playing again loads the file afresh; stopping pauses it with its frame kept.
  EXPECT_EQ(RunMore({},
                    [](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kMovie, {IntArg(kw::kMoviePlay, 1)});
                      s.Cmd(cmd::kMovie, {IntArg(kw::kMoviePlay, 0)});
                    }),
            0);
  EXPECT_FALSE(TheFakeMovies.Movie(movie).open);
  EXPECT_TRUE(TheFakeMovies.Latest().paused);
  EXPECT_TRUE(TheFakeMovies.Latest().open);
  EXPECT_EQ(TheFakeChildWindows.Existing().size(), 1u);

  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovieStop, {}); }), 0);
  EXPECT_EQ(MovieScreen.mci_open.load(), 0u);
  EXPECT_EQ(TheFakeMovies.OpenCount(), 0);
  EXPECT_TRUE(TheFakeChildWindows.Existing().empty());
  EXPECT_EQ(MovieState.volume, 256);
}

TEST_F(MovieCommandsTest, AMovieThatDoesNotOpenDoesNotPlay) {
  TheFakeMovies.refuse = true;
  // The second back end reports it; the first does not, but neither leaves a script waiting.
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                }),
            101520);
  EXPECT_EQ(MovieScreen.graph_playing.load(), 0);
  MovieBackend = 0;
  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {IntArg(kw::kMoviePlay, 1)}); }), 0);
  EXPECT_EQ(MovieScreen.graph_playing.load(), 0);
  EXPECT_EQ(MovieScreen.mci_open.load(), 0u);
  EXPECT_EQ(MciMovie.child.load(), 0);

  // A file that fails while it plays under the first back end closes the device.
  TheFakeMovies.refuse = false;
  EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {IntArg(kw::kMoviePlay, 1)}); }), 0);
  FakeMovieEnd(MciMovie.movie.load(), MovieEnd::kFailed);
  EXPECT_EQ(MovieScreen.graph_playing.load(), 0);
  EXPECT_EQ(MovieScreen.mci_open.load(), 0u);

  // Playing with nothing defined: the second back end's empty-path error.
  MovieBackend = 1;
  EXPECT_EQ(RunMore({},
                    [](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kMovieStop, {});
                      s.Cmd(cmd::kMovie, {IntArg(kw::kMoviePlay, 1)});
                    }),
            101510);
}

TEST_F(MovieCommandsTest, AnEndThatComesWhileTheStartIsUnderWayIsNotUndone) {
  // The file fails right after loading: its end arrives between the moment the start makes the movie
  // known and the moment the start returns.
  for (uint8_t backend : {1, 0}) {
    SCOPED_TRACE(int(backend));
    MovieBackend = backend;
    TheFakeMovies.fail_at_volume = true;
    EXPECT_EQ(RunMore({},
                      [](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                      }),
              0);
    EXPECT_FALSE(TheFakeMovies.fail_at_volume);  // the end did come during the start
    EXPECT_EQ(Info()[0], 0);
    EXPECT_EQ(MovieScreen.graph_playing.load(), 0);
    EXPECT_EQ(MovieScreen.mci_open.load(), 0u);
    EXPECT_EQ(TheFakeMovies.OpenCount(), 0);
    EXPECT_TRUE(TheFakeChildWindows.Existing().empty());
  }
}

TEST_F(MovieCommandsTest, AReplayThatFailsLeavesNothingPlaying) {
  struct Case {
    const char* what;
    uint8_t backend;
    bool file_gone;  // else the library refuses the file
    int32_t error;
  };
  const Case cases[] = {
      {"second back end, file gone", 1, true, 101520},
      {"second back end, library refuses", 1, false, 101520},
      {"first back end, file gone", 0, true, 0},
      {"first back end, library refuses", 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MovieBackend = c.backend;
    AddFile("op.y4m", kxw::BuildMovieY4m({}));
    TheFakeMovies.refuse = false;
    EXPECT_EQ(RunMore({},
                      [](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                      }),
              0);
    ASSERT_EQ(MovieScreen.graph_playing.load(), 1);
    if (c.file_gone) {
      ASSERT_EQ(std::remove(RealPath("op.y4m").c_str()), 0);
    } else {
      TheFakeMovies.refuse = true;
    }
    // Played again without a new definition, while the first start still plays.
    EXPECT_EQ(RunMore({}, [](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {IntArg(kw::kMoviePlay, 1)}); }), c.error);
    EXPECT_EQ(Info()[0], 0);
    EXPECT_EQ(MovieScreen.mci_open.load(), 0u);
    EXPECT_EQ(TheFakeMovies.OpenCount(), 0);
    EXPECT_TRUE(TheFakeChildWindows.Existing().empty());
  }
}

TEST_F(MovieCommandsTest, WithTheRealLibraryAFileThatIsNoMovieFailsAtOnce) {
  // The test thread stands in for the GUI thread, where the library's work runs.
  ResetGuiCallQueue();
  MarkGuiThread();
  SetMovieBackend(MpvMovieBackend());
  AddFile("notes.y4m", {'h', 'e', 'l', 'l', 'o', '\n'});
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Run({},
                [](kxw::ScriptWriter& s) {
                  s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "notes.y4m"), IntArg(kw::kMoviePlay, 1)});
                }),
            101520);
  // Long before the open would give up waiting for a load.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(MovieScreen.graph_playing.load(), 0);
  EXPECT_EQ(MovieGraph.movie.load(), 0u);
  SetMovieBackend(nullptr);
  ResetGuiCallQueue();
}

TEST_F(MovieCommandsTest, MissingOrOverlongPathsAreRefused) {
  const std::string long_name(300, 'a');
  struct Case {
    const char* what;
    std::string path;
  };
  for (const Case& c : {Case{"missing", "none.y4m"}, Case{"a folder", "."}, Case{"too long", long_name}}) {
    ResetMovieState();
    EXPECT_EQ(RunMore({}, [&](kxw::ScriptWriter& s) { s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, c.path)}); }), 104060)
        << c.what;
    EXPECT_EQ(MovieState.path[0], '\0') << c.what;
  }
  // The error names the path as the script gave it, lower-cased.
  ResetScriptRuntime();
  ResetErrorReporting();
  TheFakeNotices.Take();
  kxw::GameSpec game;
  kxw::ScriptWriter s(0, "media.kxs");
  s.Label("SYSTEM_START");
  s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "Movie/None.Y4M")});
  s.End();
  game.scripts.push_back(std::move(s));
  ASSERT_EQ(Start(game), 0);
  RunFrames(2);
  EXPECT_NE(TakeErrorText().find("movie\\none.y4m"), std::string::npos);
}

// A movie the game ships as a link leading out, a FIFO or a device is no file to play: refused as a
// missing one, and nothing is handed to the library.
TEST_F(MovieCommandsTest, AMovieThatIsNoPlainFileOfTheGameIsRefused) {
  const std::string outside = folder_ + ".outside.y4m";
  ASSERT_TRUE(kxw::WriteBytesFile(outside, kxw::BuildMovieY4m({})));
  SetWriteRoots({folder_});
  SetReadRoots({});
  for (const OddFileCase& c : kOddFiles) {
    unlink(RealPath("odd.y4m").c_str());
    if (!MakeOddFile(c.kind, RealPath("odd.y4m"), outside)) {
      EXPECT_EQ(c.kind, OddFile::kDevice) << c.what;  // only a device may need rights the test lacks
      continue;
    }
    ResetMovieState();
    EXPECT_EQ(RunMore({},
                      [](kxw::ScriptWriter& s) {
                        s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "odd.y4m"), IntArg(kw::kMoviePlay, 1)});
                      }),
              104060)
        << c.what;
    EXPECT_EQ(MovieState.path[0], '\0') << c.what;
  }
  EXPECT_TRUE(TheFakeMovies.movies.empty());
  // The game's own movie still plays.
  EXPECT_EQ(RunMore({},
                    [](kxw::ScriptWriter& s) {
                      s.Cmd(cmd::kMovie, {StrArg(kw::kMoviePath, "op.y4m"), IntArg(kw::kMoviePlay, 1)});
                    }),
            0);
  EXPECT_TRUE(TheFakeMovies.Latest().open);
  ResetPathRoots();
  unlink(outside.c_str());
}

}  // namespace
