// A movie on an X display (run under Xvfb): the media library draws into a child of the game window,
// so a capture shows the movie's colour inside its rectangle and the game's picture around it, and of
// a movie beyond the window the part that lies inside it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui_pump.h"
#include "platform/movie.h"
#include "platform/mpv/mpv_movie.h"
#include "platform/present.h"
#include "platform/window_host.h"
#include "sound/movie_rect.h"
#include "support/writer/movie_media_builder.h"
#include "support/writer/pack_writer.h"

namespace {

// Pumps the GUI for at most 4 s until `shows` answers true; its last answer.
bool PumpUntil(const std::function<bool()>& shows) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < 10; ++i) {
      GuiPumpOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (shows()) return true;
  }
  return false;
}

bool Near(QRgb got, int r, int g, int b, int tolerance) {
  return std::abs(qRed(got) - r) <= tolerance && std::abs(qGreen(got) - g) <= tolerance &&
         std::abs(qBlue(got) - b) <= tolerance;
}

TEST(MovieChildGuiTest, TheMovieShowsInsideItsRectangle) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  char pattern[] = "/tmp/kx_movie_gui_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  kxw::Y4mFixture red;
  red.frames = 150;  // 5 s: still playing when captured
  const std::string path = folder + "/red.y4m";
  ASSERT_TRUE(kxw::WriteBytesFile(path, kxw::BuildMovieY4m(red)));

  ASSERT_TRUE(GuiStart("movie_child_gui_test"));
  SetMovieBackend(MpvMovieBackend());
  const HostWindowSpec spec = {"movie", 320, 240, 40, 40, 0, 0, nullptr};
  ASSERT_EQ(HostWindowCreate(0, &spec), 1);
  HostWindowShow(0, true);
  ASSERT_EQ(PresentFill(0, 0, 0, 320, 240, 0x0000FF00u), 0);  // the game's picture: green
  const int32_t child = HostChildCreate(0, {80, 60, 160, 120});
  ASSERT_GT(child, 0);
  const uint64_t native = HostChildNativeId(child);
  ASSERT_NE(native, 0u);
  MovieOpenSpec movie = {};
  movie.path = path.c_str();
  movie.video_window = native;
  movie.keep_open = true;
  movie.wait_ms = 5000;
  const uint32_t id = MovieOpen(&movie);
  ASSERT_NE(id, 0u);

  QImage shot;
  auto captured = [&] {
    shot = QGuiApplication::primaryScreen()
               ->grabWindow(HostWindowNativeId(0))
               .toImage()
               .convertToFormat(QImage::Format_RGB32);
    return shot.width() == 320 && Near(shot.pixel(160, 120), 255, 0, 0, 40) && Near(shot.pixel(10, 10), 0, 255, 0, 0);
  };
  const bool seen = PumpUntil(captured);
  ASSERT_TRUE(seen) << "centre " << std::hex << shot.pixel(160, 120) << " corner " << shot.pixel(10, 10);
  // The movie fills its rectangle and no more.
  EXPECT_TRUE(Near(shot.pixel(82, 62), 255, 0, 0, 40));
  EXPECT_TRUE(Near(shot.pixel(237, 177), 255, 0, 0, 40));
  EXPECT_TRUE(Near(shot.pixel(77, 120), 0, 255, 0, 0));
  EXPECT_TRUE(Near(shot.pixel(243, 120), 0, 255, 0, 0));
  EXPECT_TRUE(Near(shot.pixel(160, 183), 0, 255, 0, 0));

  MovieClose(id);
  HostChildDestroy(child);
  HostWindowDestroy(0);
  SetMovieBackend(nullptr);
  GuiStop();
  std::filesystem::remove_all(folder);
}

// A movie larger than the window, or partly outside it: its video window is cut to the client area
// and shows the part of the movie that lies there. The movie is red on its left half, blue on its
// right; the game's picture is green.
TEST(MovieChildGuiTest, AMovieBeyondTheWindowShowsItsVisiblePart) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  char pattern[] = "/tmp/kx_movie_gui_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  kxw::Y4mFixture halves;
  halves.frames = 300;  // 10 s: still playing while every case is captured
  halves.split_column = 16;
  const std::string path = folder + "/halves.y4m";
  ASSERT_TRUE(kxw::WriteBytesFile(path, kxw::BuildMovieY4m(halves)));

  constexpr int32_t kWidth = 320, kHeight = 200;
  ASSERT_TRUE(GuiStart("movie_child_gui_test"));
  SetMovieBackend(MpvMovieBackend());
  const HostWindowSpec spec = {"movie", kWidth, kHeight, 40, 40, 0, 0, nullptr};
  ASSERT_EQ(HostWindowCreate(0, &spec), 1);
  HostWindowShow(0, true);
  ASSERT_EQ(PresentFill(0, 0, 0, kWidth, kHeight, 0x0000FF00u), 0);

  struct Point {
    int x, y;
    int r, g, b;
  };
  constexpr int kRed[3] = {255, 0, 0}, kBlue[3] = {0, 0, 255}, kGreen[3] = {0, 255, 0};
  auto at = [](int x, int y, const int(&c)[3]) { return Point{x, y, c[0], c[1], c[2]}; };
  struct Case {
    const char* what;
    MoviePixelRect movie;
    std::vector<Point> expect;
  };
  const std::vector<Case> cases = {
      // The colours blend over a source pixel or two (20 window pixels each here) at the split.
      {"the right half in the window", {-320, 0, 640, 200}, {at(70, 100, kBlue), at(310, 100, kBlue)}},
      {"the left half in the window", {0, 0, 640, 200}, {at(10, 100, kRed), at(250, 100, kRed)}},
      {"the split in the middle", {-160, 0, 640, 200}, {at(80, 100, kRed), at(240, 100, kBlue)}},
      {"partly outside", {160, 100, 640, 200}, {at(10, 10, kGreen), at(150, 150, kGreen), at(200, 150, kRed)}},
      {"100000 pixels", {0, 0, 100000, 100000}, {at(10, 10, kRed), at(310, 190, kRed)}},
      // Back inside: the whole movie in its window again.
      {"inside", {80, 50, 160, 100}, {at(10, 10, kGreen), at(90, 100, kRed), at(230, 100, kBlue)}},
  };

  MovieVideoPlacement place = ClipMovieToClient(cases[0].movie, kWidth, kHeight);
  const HostChildRect first = {place.child.x, place.child.y, place.child.width, place.child.height};
  const int32_t child = HostChildCreate(0, first);
  ASSERT_GT(child, 0);
  MovieOpenSpec movie = {};
  movie.path = path.c_str();
  movie.video_window = HostChildNativeId(child);
  movie.keep_open = true;
  movie.wait_ms = 5000;
  movie.view = place.view;
  const uint32_t id = MovieOpen(&movie);
  ASSERT_NE(id, 0u);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    place = ClipMovieToClient(c.movie, kWidth, kHeight);
    HostChildPlace(child, {place.child.x, place.child.y, place.child.width, place.child.height});
    MovieSetView(id, place.view);
    QImage shot;
    auto shows = [&] {
      shot = QGuiApplication::primaryScreen()
                 ->grabWindow(HostWindowNativeId(0))
                 .toImage()
                 .convertToFormat(QImage::Format_RGB32);
      if (shot.width() != kWidth) return false;
      for (const Point& p : c.expect) {
        if (!Near(shot.pixel(p.x, p.y), p.r, p.g, p.b, 40)) return false;
      }
      return true;
    };
    const bool seen = PumpUntil(shows);
    std::string got;
    for (const Point& p : c.expect) {
      got += " (" + std::to_string(p.x) + "," + std::to_string(p.y) + ")=" + std::to_string(shot.pixel(p.x, p.y));
    }
    EXPECT_TRUE(seen) << got;
  }

  MovieClose(id);
  HostChildDestroy(child);
  HostWindowDestroy(0);
  SetMovieBackend(nullptr);
  GuiStop();
  std::filesystem::remove_all(folder);
}

}  // namespace
