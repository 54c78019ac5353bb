// demo-sounds: synthesises the demo's sound effects (shots, a burst, a cannon,
// a click) and writes them as RIFF WAVE files, so that the demo data holds no
// recorded sound. The same arguments always give the same bytes.
#pragma once

#include <cstdio>

// The names of the files the tool writes, in the order it writes them.
extern const char* const kDemoSoundNames[];
extern const int kDemoSoundCount;

// Runs the tool: 0 when every file was written, 1 on a usage error or a file
// that could not be written (with a message on err).
int RunDemoSounds(int argc, const char* const* argv, FILE* out, FILE* err);
