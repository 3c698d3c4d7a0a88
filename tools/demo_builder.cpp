// kestrix_demo_builder <folder> [--frame-thread] [--gpu]: writes the demo game into <folder> (created
// when missing); run it with KESTRIX_GAME_DIR=<folder> kestrix. --frame-thread makes a game whose frame
// steps run on the frame thread; --gpu writes user settings that draw the window through the GPU's
// bicubic filter (without them the CPU draws it).
#include <cstdio>
#include <cstring>

#include "demo_game.h"

int main(int argc, char** argv) {
  bool frame_thread = false, gpu = false, known = argc >= 2;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frame-thread") == 0) {
      frame_thread = true;
    } else if (std::strcmp(argv[i], "--gpu") == 0) {
      gpu = true;
    } else {
      known = false;
    }
  }
  if (!known) {
    std::fprintf(stderr, "usage: %s <game folder> [--frame-thread] [--gpu]\n",
                 argc > 0 ? argv[0] : "kestrix_demo_builder");
    return 2;
  }
  if (!demo::WriteDemo(argv[1], frame_thread, gpu)) {
    std::fprintf(stderr, "kestrix_demo_builder: cannot write the demo into %s\n", argv[1]);
    return 1;
  }
  std::printf("demo game written to %s/demo.kxp\n", argv[1]);
  return 0;
}
