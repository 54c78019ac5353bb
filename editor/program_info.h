// What both programs answer without starting: their usage and their version.
// Nothing here needs more than the C library, so that the programs' small
// entry can answer before the editor and its libraries are loaded.
#pragma once

#include "engine/foundation/edition.h"

// "--help" or "-h", "--version" or "-v" anywhere among the arguments: the
// text printed to the standard output and true (the program then ends with
// 0, before any start-up); false without any of them.
bool HandleInfoOption(int argc, char** argv, Edition edition);

// The program's name in each edition, as the user starts it.
const char* ProgramName(Edition edition);
