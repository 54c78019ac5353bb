// The error log's share of a map's scripts. A script comes with a downloaded
// map, and every line it causes in the log is written while one of its runs
// goes on: its own Log lines, the line of a refused call, the script
// machine's reports, and any line the engine writes for one of its calls.
// Those lines are bounded as a whole:
//  - a line that comes again within one run (the same text but for the time
//    of an error line) is written once; its repeats are counted and written
//    as one line with the count, once a second while they go on and at the
//    end of the run;
//  - the bytes of the lines written count toward the log bound from the
//    time the designer opened or started the map on (a map a script loads,
//    its own again or another, goes on with the bound as it is); past it
//    only the first line of each kind is written (a kind is the text a line
//    was formatted from, in the built-in that wrote it, whatever its numbers
//    and names), and what was left out is told in one line when the script
//    goes;
//  - a message box a run causes (a save that failed) is shown for the first
//    of its kind in that time; the others are lines of the log only, so
//    that a script cannot stop the program with boxes to close;
//  - the machine's own reports (lines written in a run outside its built-in
//    calls) are at most kMachineErrorLimit in one run: the run then stops, as
//    one that passes its step budget.
// The error log asks Admit for each line while a run goes on. Everything runs
// on the program's one thread.
#pragma once

#include <cstdint>
#include <string_view>

class ScriptLogBudget {
 public:
  static constexpr int64_t kDefaultLimit = int64_t{16} << 20;
  // The machine's reports one run may write before it stops.
  static constexpr int64_t kMachineErrorLimit = 1000;
  // How often the count of a line that keeps coming is written.
  static constexpr uint32_t kSummaryMs = 1000;

  // Bytes of log lines from the designer's open or start of a map on; 0 is
  // none.
  static void SetLimit(int64_t bytes);
  static int64_t Limit();
  // The bytes the scripts' lines took since then.
  static int64_t Used();

  // Whether the log writes a line that the running script caused (line as it
  // would be written, without its line end). `kind` is the text the line was
  // formatted from; null for a line that is always written (a fatal stop).
  static bool Admit(const char* kind, std::string_view line);
  // Whether the message box of a line that the running script caused is
  // shown: the first of its kind since the designer opened or started the map is (`kind` as for
  // Admit; null for one always shown).
  static bool ShowsBox(const char* kind);
  // The outermost run ended: the counts of its repeated lines are written
  // (a run that logged nothing has none).
  static void EndRun() {
    if (repeatsHeld_) WriteRepeats();
  }
  // A map's script goes (a map is loaded, by the designer or by a script):
  // the lines left out past the bound are told in one line; the bound goes
  // on, so that a script that loads maps writes no more than it.
  static void ScriptGone();
  // The designer opens or starts a map: nothing written yet. The lines left
  // out past the bound are told in one line first.
  static void Reset();

 private:
  static void WriteRepeats();
  // Whether lines of the run going on are held for their counts.
  static inline bool repeatsHeld_ = false;
};
