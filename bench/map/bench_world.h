// What the benchmarks on the built-in tests' small map share: a run folder of
// their own for the map (its data tree, and where its scripts write), made the
// working folder and removed with what the runs left in it when main ends,
// and an error log that goes nowhere, so that logging costs no disk.
#pragma once

#include <cstdio>
#include <string>

#include "bench/support/run_folder.h"
#include "engine/foundation/error_log.h"
#include "platform/base/paths.h"

class BenchWorldFolder : public benchsupport::RunFolder {
 public:
  // Make it first in main, before the benchmark library reads the arguments.
  BenchWorldFolder(const std::string& prefix, int argc, char** argv) : RunFolder(prefix, argc, argv) {
    if (!ErrorLog) ErrorLog = new MYERROR(std::fopen("/dev/null", "w"));
  }
};
