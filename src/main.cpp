// The kestrix program.
#include "platform/process.h"
#include "shell/process_entry.h"

int main(int argc, char** argv) {
  // Before the engine sets anything for itself: the programs it starts get the player's environment.
  CaptureStartEnvironment();
  return KestrixMain(argc, argv);
}
