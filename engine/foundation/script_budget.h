// What a map's script may spend as a whole. A script comes with a downloaded
// map, so beside the step budget of each run (the script machine's) it is held
// to three bounds:
//  - memory: its texts and its value stack (variables, arrays and the values
//    under computation) hold at most the memory budget together; what a run
//    asks for beyond it is refused, and the run stops;
//  - work: copying, joining, comparing or searching n bytes of text costs
//    n / kBytesPerStep steps of the running run's budget, and the built-ins'
//    work on sprites and files its own steps (script_work.h), so that no
//    statement makes a run long, whatever its texts or its world;
//  - disk: what it writes from its map's load on, bytes over all files and
//    the files it creates; a write past that is refused;
//  - time: whatever its steps do not cover, a run's processor time is held
//    to a fixed multiple of what its step budget stands for (the backstop).
// The text type, the value stack, the script's names and the built-ins charge
// here, each through the one call that fits; the machine opens a run's account
// while the run goes on. Everything runs on the program's one thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/foundation/script_log_budget.h"

class ScriptBudget {
 public:
  static constexpr int64_t kDefaultMemoryLimit = int64_t{256} << 20;
  static constexpr int64_t kDefaultDiskLimit = int64_t{256} << 20;
  static constexpr int64_t kDefaultFileLimit = 1000;
  // Bytes of text work that cost one step: about the time of one step of the
  // tightest loop, copying texts that are new to the cache.
  static constexpr int kBytesPerStep = 16;

  // The account of one run, open while the run goes on. Runs nest (a built-in
  // may run a script again): the newest is the one charged.
  class Run {
   public:
    Run() : outer(current_), depth(current_ ? current_->depth + 1 : 0) {
      current_ = this;
      Aim();
    }
    ~Run() {
      current_ = outer;
      Aim();
      if (!outer) {
        // The time's state is all zero outside runs (StartTime).
        time_ = TimeState{};
        // The lines the run repeated are counted until it ends.
        ScriptLogBudget::EndRun();
      }
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // The run's step budget, which its work is charged to; null until the
    // machine runs it (SetSteps).
    int64_t* steps = nullptr;
    void SetSteps(int64_t* budget) {
      steps = budget;
      Aim();
    }
    // Memory the run asked for was refused (or the system had none): the run
    // stops, and the machine reports it once.
    bool refused = false;
    // The built-in the run is in (its code), -1 while the machine runs the
    // script's own code: the log tells the machine's reports by it.
    int builtin = -1;
    // The lines the machine reported in the run; past the bound of the log
    // budget (script_log_budget.h) the run stops, and the machine says so.
    int64_t machineErrors = 0;
    bool tooManyErrors = false;
    // The steps the run had left when its errors took them away: what it
    // used is charged to the run around it, no more.
    int64_t stepsLeftAtErrors = 0;
    // Steps of the run's budget not yet handed to *steps: the machine hands
    // them on in slices of kSliceSteps, and looks at the processor clock
    // at each.
    int64_t reserve = 0;
    // The run around this one, or null, and how many runs this one is
    // inside of (0 for the outermost).
    Run* const outer;
    const int depth;
  };

  // --- work ---
  // n bytes copied, joined, compared or searched in the run going on; nothing
  // outside runs.
  static void Work(size_t bytes) { *workSteps_ -= static_cast<int64_t>(bytes / kBytesPerStep); }
  // n steps of the run going on for other work that grows with what a
  // script asks: the sprites a built-in looks at, makes or deletes, the
  // bytes of the files it reads or writes (script_work.h); nothing outside
  // runs.
  static void Steps(int64_t n) { *workSteps_ -= n; }
  // Whether the run going on has spent its steps: a built-in whose work goes
  // on over many sprites stops there, and the run stops at its next step.
  // False outside runs.
  static bool Spent() { return workSteps_ != &workSink_ && *workSteps_ < 0 && *workSteps_ + current_->reserve < 0; }
  static bool InRun() { return current_ != nullptr; }
  // While one lives, work on texts is charged to no run: work the program
  // does for its own sake during a run (a script's constants, made once).
  class Uncharged {
   public:
    Uncharged() : saved_(workSteps_) { workSteps_ = &workSink_; }
    ~Uncharged() { workSteps_ = saved_; }
    Uncharged(const Uncharged&) = delete;
    Uncharged& operator=(const Uncharged&) = delete;

   private:
    int64_t* const saved_;
  };
  static Run* Current() { return current_; }
  // Runs go on each inside the one before (Run::depth): a run that would
  // start inside kRunDepthLimit of them is refused, well before the
  // program's stack (which each holds a few kilobytes of, tens of them in a
  // build with the sanitizers) runs out.
  static constexpr int kRunDepthLimit = 100;

  // --- time (the backstop) ---
  // No list of what costs steps can miss the time a run takes: an outermost
  // run with a step budget may take kBackstopNsPerStep of processor time per
  // step of it (about 10 s at the default budget of 200,000,000 steps, where
  // the tightest loop takes about one; a build without optimization or with
  // the sanitizers runs its code many times slower, and its runs get as many
  // times longer), but never less than kBackstopLeastNs (a small budget
  // leaves room for the work around a run, such as its translation), and
  // past that it stops as a run past its steps does. The time is looked at
  // when a slice of kSliceSteps steps runs out, and after every
  // kCallsPerClock calls of built-ins, so that a built-in charged too little
  // cannot hide the time it takes.
  //
  // Reading the thread's processor clock is a call into the system (about a
  // microsecond), which most runs (an event of a few statements) must not
  // pay: the clock starts when a run first outlasts its first slice or its
  // first kCallsPerClock calls, with what ran before charged at
  // kBackstopNsPerStep a step. After that the wall clock, which the system
  // serves without a call and which a thread's processor time never
  // outruns, says when the processor clock needs reading again: not before
  // the time left could have passed.
  //
  // Time the thread spends waiting for the user (a message box or a modal
  // dialog, drawn all the while) is not the run's: the program's start-up
  // installs UserWaits as the window layer's hook of those waits.
#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
  static constexpr int64_t kBackstopNsPerStep = 50 * 20;
#else
  static constexpr int64_t kBackstopNsPerStep = 50;
#endif
  static constexpr int64_t kBackstopLeastNs = 1000000000;
  static constexpr int64_t kSliceSteps = int64_t{1} << 20;
  static constexpr int kCallsPerClock = 256;
  // The outermost run starts with a budget of this many steps (none: 0 or
  // below, or no bound at all); the end of its account ends its time.
  // Neither reads a clock. The rest of the time's state is all zero outside
  // runs (and a wait for the user that begins there is none of a run's): a
  // run starts with two stores, and what it costs to make the limit of its
  // time is paid when its clock starts, which most runs never reach.
  static void StartTime(int64_t steps) {
    time_.steps = steps;
    callsToClock_ = kCallsPerClock;
  }
  // Whether the run going on has passed its time; `ran` is what ran since
  // the time was last looked at, in steps (what the clock is charged with
  // when it starts now).
  static bool OutOfTime(int64_t ran);
  // The processor time the run may take, in milliseconds (0: none).
  static int64_t TimeLimitMs() { return TimeLimitNs() / 1000000; }
  // A built-in is called through the host: a run whose time has passed has
  // its steps taken away, and stops when the built-in returns.
  static void BuiltinCalled() {
    if (--callsToClock_ <= 0) ClockAfterCalls();
  }
  // Whether the run that stops was stopped by the backstop; its line is
  // written once (the runs it nests in stop too).
  static bool TimeUp() { return time_.up; }
  static bool TellTimeUp() {
    const bool first = !time_.told;
    time_.told = true;
    return first;
  }
  // The same for the step budget, which runs nested in one another share:
  // the run that spent it says so, the runs around it stop without a line.
  static bool TellSpent() {
    const bool first = !time_.spentTold;
    time_.spentTold = true;
    return first;
  }
  // The thread begins (true) or ends (false) a wait for the user: the
  // processor time between is left out of the run's.
  static void UserWaits(bool begins);

  // --- memory ---
  // The budget of texts and arrays together; 0 is none.
  static void SetMemoryLimit(int64_t bytes) { memoryLimit_ = bytes > 0 ? bytes : 0; }
  static int64_t MemoryLimit() { return memoryLimit_; }
  // What the script's texts and arrays hold now.
  static int64_t Held() { return held_; }
  // n more bytes for the script. In a run that would pass the budget they are
  // refused: the run is marked and stops, and the caller leaves its value as
  // it was. Outside runs they are counted and never refused.
  static bool Take(size_t bytes);
  // The same, never refused: memory the script needs whatever its run does.
  static void Hold(size_t bytes) { held_ += static_cast<int64_t>(bytes); }
  static void Give(size_t bytes) { held_ -= static_cast<int64_t>(bytes); }
  // The bytes the budget has left (the largest int64_t without a budget).
  static int64_t Left() {
    if (memoryLimit_ <= 0) return INT64_MAX;
    return held_ < memoryLimit_ ? memoryLimit_ - held_ : 0;
  }
  // Whether n more bytes fit the budget now (nothing is counted or marked).
  static bool Fits(size_t bytes) {
    return memoryLimit_ <= 0 || held_ + static_cast<int64_t>(bytes) <= memoryLimit_;
  }
  // The system had no memory for the run going on: the run stops as for a
  // refusal. False outside runs (the caller's failure is then the program's).
  static bool RefuseRun();

  // --- disk ---
  // Bytes over all files and files created since the designer opened or
  // started the map (a map a script loads goes on with what was written
  // before it); 0 is none.
  static void SetDiskLimits(int64_t bytes, int64_t files) {
    diskLimit_ = bytes > 0 ? bytes : 0;
    fileLimit_ = files > 0 ? files : 0;
  }
  static int64_t DiskLimit() { return diskLimit_; }
  static int64_t FileLimit() { return fileLimit_; }
  // A map the designer opens or starts: nothing written yet.
  static void ResetDisk();
  // Whether built-in `builtin` may write n bytes more; counted when it may.
  // Past the bound the write is refused with a line that names the bound.
  static bool Write(const char* builtin, int64_t bytes);
  // The same check, counting nothing: for a write whose size is known only
  // once it is done (Written counts it then).
  static bool MayWrite(const char* builtin, int64_t bytes);
  // Whether built-in `builtin` may create one file more (counting nothing:
  // only a file the built-in really made counts, through Created). Past the
  // bound it may not, with a line that names the bound.
  static bool MayCreate(const char* builtin);
  static void Created() { ++created_; }
  // Bytes written (counted, never refused).
  static void Written(int64_t bytes) { written_ += bytes > 0 ? bytes : 0; }
  // What a file saved whole and synced takes on the disk: its bytes in whole
  // blocks of the file system, and a block for its folder's entry.
  static int64_t SavedFileBytes(int64_t bytes);
  static int64_t WrittenBytes() { return written_; }
  static int64_t CreatedFiles() { return created_; }

 private:
  // Where Work charges: the newest run's step budget, or a sink of no
  // meaning while no run has one, so that work on a text costs one
  // subtraction and no test.
  static void Aim() { workSteps_ = current_ && current_->steps ? current_->steps : &workSink_; }

  static void ClockAfterCalls();

  static Run* current_;
  // The processor time the outermost run may take, in nanoseconds (0: none).
  static int64_t TimeLimitNs() {
    const int64_t steps = time_.steps;
    return steps > 0 && steps < INT64_MAX / kBackstopNsPerStep
               ? (steps * kBackstopNsPerStep > kBackstopLeastNs ? steps * kBackstopNsPerStep : kBackstopLeastNs)
               : 0;
  }
  // The outermost run's time, one piece so that its end clears it at once:
  // its step budget (none: no time); whether the processor clock runs for
  // it; whether the outermost wait for the user going on began in it (the
  // time then stands still) and whether its clocks were read then (the
  // run's clock ran); whether it passed its time, and whether that was said;
  // and whether the spending of its steps was said.
  struct TimeState {
    int64_t steps;
    bool clockStarted;
    bool waitTimed;
    bool waitCounted;
    bool up;
    bool told;
    bool spentTold;
  };
  static TimeState time_;
  // Its processor clock's reading at the run's start (as if the run had
  // started then); the wall clock's time before which the run's time cannot
  // have passed.
  static int64_t cpuStartNs_;
  static int64_t wallCheckNs_;
  // Waits for the user going on, and the clocks' readings as the outermost
  // began.
  static int userWaits_;
  static int64_t waitCpuNs_;
  static int64_t waitWallNs_;
  static int callsToClock_;
  static int64_t* workSteps_;
  static int64_t workSink_;
  static int64_t memoryLimit_;
  static int64_t held_;
  static int64_t diskLimit_;
  static int64_t fileLimit_;
  static int64_t written_;
  static int64_t created_;
};
