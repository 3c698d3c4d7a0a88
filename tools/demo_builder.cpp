// kestrix_demo_builder <folder>: writes the demo game into <folder> (created when missing); run it
// with KESTRIX_GAME_DIR=<folder> kestrix.
#include <cstdio>

#include "demo_game.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <game folder>\n", argc > 0 ? argv[0] : "kestrix_demo_builder");
    return 2;
  }
  if (!demo::WriteDemo(argv[1])) {
    std::fprintf(stderr, "kestrix_demo_builder: cannot write the demo into %s\n", argv[1]);
    return 1;
  }
  std::printf("demo game written to %s/demo.kxp\n", argv[1]);
  return 0;
}
