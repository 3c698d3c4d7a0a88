// The demo game without a display: built by its builder, it runs headless (offscreen windows) for the
// number of seconds given as its argument and ends cleanly, with nothing on stderr.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "e2e/shell_process.h"

namespace {

TEST(WindowsDemoTest, RunsHeadlessForTheGivenTimeAndEnds) {
  char pattern[] = "/tmp/kx_demo_e2e_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  const std::string builder = KX_BINARY_DIR "/tools/kestrix_demo_builder";
  ASSERT_TRUE(std::filesystem::exists(builder)) << "build kestrix_demo_builder first";
  kxe2e::Child b = kxe2e::Start(builder, {folder}, "", folder + "/builder");
  ASSERT_EQ(kxe2e::Wait(&b, 60).status, 0);

  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto start = std::chrono::steady_clock::now();
  const kxe2e::RunResult r = kxe2e::Run(kxe2e::KestrixBin(), {"1"}, folder, folder + "/run");
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Sixty frames at sixty frames per second.
  EXPECT_GE(seconds, 0.9);
  // Nothing was saved: no key was pressed.
  EXPECT_FALSE(std::filesystem::exists(folder + "/savech/demo.sd"));
  std::filesystem::remove_all(folder);
}

}  // namespace
