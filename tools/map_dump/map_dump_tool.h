// map-dump: prints what a map file holds (chunks, header, sprite records,
// players' units and groups) or where its reader stopped.
#pragma once

#include <cstdio>

// The tool's entry: its exit status (0 read whole, 1 broken file, 2 bad
// arguments); what it prints goes to out and err.
int MapDumpMain(int argc, const char* const* argv, FILE* out, FILE* err);
