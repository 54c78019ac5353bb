/*
 * Passes the command line and the standard streams to RunDemoSounds, whose result becomes the exit
 * code.
 */
#include <cstdio>

#include "tools/demo_sounds/demo_sounds_tool.h"

int main(int argc, char** argv) { return RunDemoSounds(argc, argv, stdout, stderr); }
