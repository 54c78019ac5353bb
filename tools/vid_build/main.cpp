/*
 * Runs vid-build with the process's standard output and error streams.
 */
#include <cstdio>

#include "tools/vid_build/vid_build_tool.h"

int main(int argc, char** argv) { return RunVidBuild(argc, argv, stdout, stderr); }
