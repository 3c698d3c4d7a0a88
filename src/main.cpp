// The kestrix program.
#include "shell/process_entry.h"

int main(int argc, char** argv) { return KestrixMain(argc, argv); }
