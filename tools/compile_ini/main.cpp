/*
 * Hands the command line and standard streams to RunCompileIni, whose result becomes the exit
 * code.
 */
#include <cstdio>

#include "tools/compile_ini/compile_ini_tool.h"

int main(int argc, char** argv) { return RunCompileIni(argc, argv, stdout, stderr); }
