// A movie on an X display (run under Xvfb): the media library draws into a child of the game window,
// so a capture shows the movie's colour inside its rectangle and the game's picture around it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/gui_pump.h"
#include "platform/movie.h"
#include "platform/mpv/mpv_movie.h"
#include "platform/present.h"
#include "platform/window_host.h"
#include "support/writer/movie_media_builder.h"
#include "support/writer/pack_writer.h"

namespace {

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
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < 10; ++i) {
      GuiPumpOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    seen = captured();
  }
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

}  // namespace
