// What the benchmarks on the built-in tests' small map share: a fresh
// temporary folder for the map, made the working folder (its data tree), and
// an error log that goes nowhere, so that logging costs no disk.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/foundation/error_log.h"

// Makes "/tmp/<prefix>XXXXXX", enters it and points the error log at nothing;
// the folder's path.
inline std::string EnterBenchFolder(const char* prefix) {
  std::string folder = std::string("/tmp/") + prefix + "XXXXXX";
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
  if (!ErrorLog) ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  return folder;
}
