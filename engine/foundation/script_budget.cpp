#include "engine/foundation/script_budget.h"

#include <algorithm>

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_log_budget.h"
#include "engine/foundation/script_work.h"
#include "platform/base/clock.h"

ScriptBudget::Run* ScriptBudget::current_ = nullptr;
ScriptBudget::TimeState ScriptBudget::time_ = {};
int64_t ScriptBudget::cpuStartNs_ = 0;
int64_t ScriptBudget::wallCheckNs_ = 0;
int ScriptBudget::userWaits_ = 0;
int64_t ScriptBudget::waitCpuNs_ = 0;
int64_t ScriptBudget::waitWallNs_ = 0;
int ScriptBudget::callsToClock_ = ScriptBudget::kCallsPerClock;
int64_t ScriptBudget::workSink_ = 0;
int64_t* ScriptBudget::workSteps_ = &ScriptBudget::workSink_;
int64_t ScriptBudget::memoryLimit_ = ScriptBudget::kDefaultMemoryLimit;
int64_t ScriptBudget::held_ = 0;
int64_t ScriptBudget::diskLimit_ = ScriptBudget::kDefaultDiskLimit;
int64_t ScriptBudget::fileLimit_ = ScriptBudget::kDefaultFileLimit;
int64_t ScriptBudget::written_ = 0;
int64_t ScriptBudget::created_ = 0;

bool ScriptBudget::Take(size_t bytes) {
  const int64_t n = static_cast<int64_t>(bytes);
  if (current_ && (current_->refused || (memoryLimit_ > 0 && held_ + n > memoryLimit_))) {
    // A run that was refused once gets nothing more: it is about to stop.
    current_->refused = true;
    if (current_->steps) *current_->steps = -1;
    current_->reserve = 0;
    return false;
  }
  held_ += n;
  return true;
}

bool ScriptBudget::RefuseRun() {
  if (!current_) return false;
  current_->refused = true;
  if (current_->steps) *current_->steps = -1;
  current_->reserve = 0;
  return true;
}

void ScriptBudget::ResetDisk() {
  written_ = 0;
  created_ = 0;
}

// Every refusal has its line: the log counts the repeats of a line.
bool ScriptBudget::MayWrite(const char* builtin, int64_t bytes) {
  if (bytes < 0) bytes = 0;
  if (diskLimit_ <= 0 || written_ + bytes <= diskLimit_) return true;
  if (ErrorLog)
    ErrorLog->Log("!!!ERROR!!!SCRIPT: %s refused: the script has written %lld of the %lld bytes it may write "
                  "since its map was opened (ScriptDiskLimit); no more are written",
                  builtin ? builtin : "a write", static_cast<long long>(written_), static_cast<long long>(diskLimit_));
  return false;
}

bool ScriptBudget::Write(const char* builtin, int64_t bytes) {
  if (!MayWrite(builtin, bytes)) return false;
  Written(bytes);
  return true;
}

bool ScriptBudget::MayCreate(const char* builtin) {
  if (fileLimit_ <= 0 || created_ < fileLimit_) return true;
  if (ErrorLog)
    ErrorLog->Log("!!!ERROR!!!SCRIPT: %s refused: the script has created the %lld files it may create since its "
                  "map was opened (ScriptFileLimit); no more are created",
                  builtin ? builtin : "a write", static_cast<long long>(fileLimit_));
  return false;
}

int64_t ScriptBudget::SavedFileBytes(int64_t bytes) {
  constexpr int64_t kBlock = 4096;
  if (bytes < 0) bytes = 0;
  return (bytes + kBlock - 1) / kBlock * kBlock + kBlock;
}

bool ScriptBudget::OutOfTime(int64_t ran) {
  // While the thread waits for the user, no time of the run passes.
  const int64_t limit = TimeLimitNs();
  if (time_.up || limit <= 0 || (userWaits_ > 0 && time_.waitTimed)) return time_.up;
  const int64_t wall = plat::MonotonicNs();
  if (!time_.clockStarted) {
    // The run outlasted its first slice or calls: what ran is charged as
    // its steps stand for (at most half the time, so that a small budget
    // is not spent by the charge alone).
    const int64_t before = ran > 0 ? std::min(ran, limit / 2 / kBackstopNsPerStep) * kBackstopNsPerStep : 0;
    time_.clockStarted = true;
    cpuStartNs_ = plat::ThreadCpuNs() - before;
    wallCheckNs_ = wall + (limit - before);
    return false;
  }
  if (wall < wallCheckNs_) return false;
  const int64_t used = plat::ThreadCpuNs() - cpuStartNs_;
  if (used > limit) {
    time_.up = true;
    return true;
  }
  wallCheckNs_ = wall + (limit - used);
  return false;
}

void ScriptBudget::ClockAfterCalls() {
  callsToClock_ = kCallsPerClock;
  if (current_ && OutOfTime(int64_t{kCallsPerClock} * script_work::kCallSteps)) {
    current_->reserve = 0;
    if (current_->steps && *current_->steps >= 0) *current_->steps = -1;
  }
}

void ScriptBudget::UserWaits(bool begins) {
  if (begins) {
    if (userWaits_++ > 0 || TimeLimitNs() <= 0) return;
    time_.waitTimed = true;
    if (!time_.clockStarted) return;
    time_.waitCounted = true;
    waitCpuNs_ = plat::ThreadCpuNs();
    waitWallNs_ = plat::MonotonicNs();
    return;
  }
  if (userWaits_ <= 0 || --userWaits_ > 0) return;
  time_.waitTimed = false;
  if (!time_.waitCounted) return;
  // The run's clocks go on as if the wait had not been.
  time_.waitCounted = false;
  cpuStartNs_ += plat::ThreadCpuNs() - waitCpuNs_;
  wallCheckNs_ += plat::MonotonicNs() - waitWallNs_;
}
