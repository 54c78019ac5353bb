// The later edition's crash handler: when the program dies of a fatal signal
// it writes a crash dump (platform/diag/crash_dump.h) and logs the outcome in
// the error log. The program entry installs it with "_TH2.dmp" before the
// editor object exists, so that a crash during start-up leaves "_TH2.dmp" in
// the current folder, and once the log knows its file name moves the dump
// beside the log (CrashDumpNameForLog). The first edition installs nothing.
#pragma once

#include <string>

#include "platform/diag/fatal_signals.h"

// The name of a dump written before the editor object exists.
inline constexpr char kStartupDumpName[] = "_TH2.dmp";

// Stores the dump name and makes CrashFilter the filter of every fatal signal.
void InstallCrashHandler(const char* dumpName);
// Replaces the stored dump name. The path layer resolves it now, since the
// crash itself can no longer look at the disk safely; the log shows it as
// given.
void SetCrashDumpName(const char* dumpName);
// The stored dump name, as given.
const std::string& GetCrashDumpName();
// The dump name that lies beside a log: the log's name less its ".log"
// ending, followed by "_dump.dmp".
std::string CrashDumpNameForLog(const std::string& logName);

// Writes the dump of the fault and logs the outcome:
//   "Can't create dump file '%s' (error %d)"       -> 0
//   "Saved dump file to '%s'"                      -> 1 (the process ends)
//   "Failed to save dump file to '%s' (error %d)"  -> 0 (the signal's default
//                                                       action follows)
// Runs inside the signal handler: the log lines are written to the log's
// file with a plain write, and only when the log exists.
int CrashFilter(const plat::FatalSignal& fault);
