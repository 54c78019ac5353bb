/*
 * Runs RunObjectsList on the standard streams and exits with its status.
 */
#include <cstdio>

#include "tools/objects_list/objects_list_tool.h"

int main(int argc, char** argv) { return RunObjectsList(argc, argv, stdout, stderr); }
