#include "engine/foundation/script_budget.h"

#include "engine/foundation/error_log.h"

ScriptBudget::Run* ScriptBudget::current_ = nullptr;
int64_t ScriptBudget::workSink_ = 0;
int64_t* ScriptBudget::workSteps_ = &ScriptBudget::workSink_;
int64_t ScriptBudget::memoryLimit_ = ScriptBudget::kDefaultMemoryLimit;
int64_t ScriptBudget::held_ = 0;
int64_t ScriptBudget::diskLimit_ = ScriptBudget::kDefaultDiskLimit;
int64_t ScriptBudget::fileLimit_ = ScriptBudget::kDefaultFileLimit;
int64_t ScriptBudget::written_ = 0;
int64_t ScriptBudget::created_ = 0;
bool ScriptBudget::bytesRefusalLogged_ = false;
bool ScriptBudget::filesRefusalLogged_ = false;

ScriptBudget::Run::Run() : outer(current_) {
  current_ = this;
  Aim();
}

ScriptBudget::Run::~Run() {
  current_ = outer;
  Aim();
}

bool ScriptBudget::Take(size_t bytes) {
  const int64_t n = static_cast<int64_t>(bytes);
  if (current_ && (current_->refused || (memoryLimit_ > 0 && held_ + n > memoryLimit_))) {
    // A run that was refused once gets nothing more: it is about to stop.
    current_->refused = true;
    if (current_->steps) *current_->steps = -1;
    return false;
  }
  held_ += n;
  return true;
}

bool ScriptBudget::RefuseRun() {
  if (!current_) return false;
  current_->refused = true;
  if (current_->steps) *current_->steps = -1;
  return true;
}

void ScriptBudget::ResetDisk() {
  written_ = 0;
  created_ = 0;
  bytesRefusalLogged_ = false;
  filesRefusalLogged_ = false;
}

bool ScriptBudget::Write(const char* builtin, int64_t bytes, bool newFile) {
  if (bytes < 0) bytes = 0;
  const bool tooMany = newFile && fileLimit_ > 0 && created_ + 1 > fileLimit_;
  const bool tooMuch = diskLimit_ > 0 && written_ + bytes > diskLimit_;
  if (!tooMany && !tooMuch) {
    written_ += bytes;
    created_ += newFile ? 1 : 0;
    return true;
  }
  bool& logged = tooMany ? filesRefusalLogged_ : bytesRefusalLogged_;
  if (!logged && ErrorLog) {
    if (tooMany)
      ErrorLog->Log("!!!ERROR!!!SCRIPT: %s refused: the script has created the %lld files it may create since its "
                    "map was loaded; no more are written",
                    builtin ? builtin : "a write", static_cast<long long>(fileLimit_));
    else
      ErrorLog->Log("!!!ERROR!!!SCRIPT: %s refused: the script has written %lld of the %lld bytes it may write "
                    "since its map was loaded; no more are written",
                    builtin ? builtin : "a write", static_cast<long long>(written_),
                    static_cast<long long>(diskLimit_));
  }
  logged = true;
  return false;
}
