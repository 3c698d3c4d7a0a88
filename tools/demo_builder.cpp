// kestrix_demo_builder <folder> [--frame-thread]: writes the demo game into <folder> (created when
// missing); run it with KESTRIX_GAME_DIR=<folder> kestrix. --frame-thread makes a game whose frame
// steps run on the frame thread.
#include <cstdio>
#include <cstring>

#include "demo_game.h"

int main(int argc, char** argv) {
  const bool frame_thread = argc == 3 && std::strcmp(argv[2], "--frame-thread") == 0;
  if (argc != 2 && !frame_thread) {
    std::fprintf(stderr, "usage: %s <game folder> [--frame-thread]\n", argc > 0 ? argv[0] : "kestrix_demo_builder");
    return 2;
  }
  if (!demo::WriteDemo(argv[1], frame_thread)) {
    std::fprintf(stderr, "kestrix_demo_builder: cannot write the demo into %s\n", argv[1]);
    return 1;
  }
  std::printf("demo game written to %s/demo.kxp\n", argv[1]);
  return 0;
}
