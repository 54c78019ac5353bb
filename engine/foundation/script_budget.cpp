#include "engine/foundation/script_budget.h"

#include <algorithm>

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_log_budget.h"
#include "platform/base/clock.h"

ScriptBudget::Run* ScriptBudget::current_ = nullptr;
int64_t ScriptBudget::timeStartNs_ = 0;
int64_t ScriptBudget::timeLimitNs_ = 0;
bool ScriptBudget::timeUp_ = false;
bool ScriptBudget::timeTold_ = false;
int ScriptBudget::callsToClock_ = ScriptBudget::kCallsPerClock;
int64_t ScriptBudget::workSink_ = 0;
int64_t* ScriptBudget::workSteps_ = &ScriptBudget::workSink_;
int64_t ScriptBudget::memoryLimit_ = ScriptBudget::kDefaultMemoryLimit;
int64_t ScriptBudget::held_ = 0;
int64_t ScriptBudget::diskLimit_ = ScriptBudget::kDefaultDiskLimit;
int64_t ScriptBudget::fileLimit_ = ScriptBudget::kDefaultFileLimit;
int64_t ScriptBudget::written_ = 0;
int64_t ScriptBudget::created_ = 0;

ScriptBudget::Run::Run() : outer(current_) {
  current_ = this;
  Aim();
}

ScriptBudget::Run::~Run() {
  current_ = outer;
  Aim();
  // The lines the run repeated are counted until it ends.
  if (!outer) ScriptLogBudget::EndRun();
}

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

void ScriptBudget::StartTime(int64_t steps) {
  timeUp_ = timeTold_ = false;
  callsToClock_ = kCallsPerClock;
  timeLimitNs_ = steps > 0 && steps < INT64_MAX / kBackstopNsPerStep
                     ? std::max(steps * kBackstopNsPerStep, kBackstopLeastNs)
                     : 0;
  timeStartNs_ = timeLimitNs_ ? plat::ThreadCpuNs() : 0;
}

void ScriptBudget::EndTime() {
  timeLimitNs_ = 0;
  timeUp_ = false;
}

bool ScriptBudget::OutOfTime() {
  if (!timeUp_ && timeLimitNs_ > 0 && plat::ThreadCpuNs() - timeStartNs_ > timeLimitNs_) timeUp_ = true;
  return timeUp_;
}

void ScriptBudget::ClockAfterCalls() {
  callsToClock_ = kCallsPerClock;
  if (current_ && OutOfTime()) {
    current_->reserve = 0;
    if (current_->steps && *current_->steps >= 0) *current_->steps = -1;
  }
}
