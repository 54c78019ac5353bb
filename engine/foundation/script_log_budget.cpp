#include "engine/foundation/script_log_budget.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/foundation/error_log.h"
#include "engine/foundation/script_budget.h"
#include "platform/base/clock.h"

namespace {

// The different lines of one run whose repeats are counted; a run with more
// different lines writes the others each time they come (within the bound).
constexpr size_t kRepeatLines = 256;
// The kinds of line known since the map's load.
constexpr size_t kKinds = 4096;
// What a line takes in the log besides its text.
constexpr int64_t kLineEnd = 2;

// A kind of line: the text it was formatted from, the built-in that wrote it
// (-1 for the machine), and whether it is the count of such lines.
struct KIND {
  const void* text;
  int builtin;
  bool count;
  bool operator==(const KIND& o) const = default;
};
struct KindHash {
  size_t operator()(const KIND& k) const {
    return std::hash<const void*>()(k.text) ^ (static_cast<size_t>(k.builtin * 2 + k.count) * 0x9E3779B97F4A7C15ull);
  }
};

// A line of the run going on, and its repeats not yet written.
struct REPEAT {
  std::string line;
  KIND kind;
  int64_t count = 0;
  uint32_t since = 0;  // when the line or its last count was written
};

struct STATE {
  int64_t limit = ScriptLogBudget::kDefaultLimit;
  int64_t used = 0;
  int64_t dropped = 0;     // lines left out past the bound
  bool pastTold = false;   // the line that tells of the bound was written
  bool writing = false;    // the budget writes a line of its own
  // In the order the lines first came, so that their counts are written in
  // that order; the index names them by text.
  std::vector<REPEAT> repeats;
  std::unordered_map<std::string_view, size_t> index;
  std::unordered_set<KIND, KindHash> kinds;
  // The kinds of message box shown since the map's load.
  std::unordered_set<KIND, KindHash> boxes;
};

STATE& State() {
  static STATE* state = [] {
    auto* s = new STATE;
    // Never more: the index's views into the lines stay where they are.
    s->repeats.reserve(kRepeatLines);
    return s;
  }();
  return *state;
}

// An error line's text without its time ("!!!ERROR 12:00:01/7000!!!" becomes
// "!!!ERROR!!!"), so that its repeats are known as one line.
std::string_view Timeless(std::string_view line, std::string& buffer) {
  constexpr std::string_view kError = "!!!ERROR ";
  if (line.substr(0, kError.size()) != kError) return line;
  const size_t end = line.find("!!!", kError.size());
  if (end == std::string_view::npos) return line;
  buffer.assign("!!!ERROR!!!");
  buffer.append(line.substr(end + 3));
  return buffer;
}

// Writes a line of the budget's own, which asks the budget nothing.
void Tell(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Tell(const char* format, ...) {
  if (!ErrorLog) return;
  STATE& s = State();
  s.writing = true;
  va_list args;
  va_start(args, format);
  ErrorLog->LogV(format, args);
  va_end(args);
  s.writing = false;
}

// Whether a new line of `bytes` fits the bound, or is the first of its kind
// past it; its bytes are counted when it is written.
bool Fits(const KIND& kind, int64_t bytes) {
  STATE& s = State();
  if (s.limit <= 0 || s.used + bytes <= s.limit) {
    s.used += bytes;
    if (s.kinds.size() < kKinds) s.kinds.insert(kind);
    return true;
  }
  if (!s.pastTold) {
    s.pastTold = true;
    Tell("!!!ERROR!!!SCRIPT: the lines the map's scripts caused in the log came to their bound of %lld bytes; "
         "from now on only the first line of each kind is written",
         static_cast<long long>(s.limit));
  }
  if (s.kinds.size() < kKinds && s.kinds.insert(kind).second) {
    s.used += bytes;
    return true;
  }
  return false;
}

// The count of a line's repeats since it or its last count was written, as
// one line within the bound.
void WriteCount(REPEAT& r, uint32_t now) {
  const int64_t count = r.count;
  r.count = 0;
  r.since = now;
  if (count == 0) return;
  STATE& s = State();
  char line[4096];
  const int n = std::snprintf(line, sizeof line, "!!!ERROR!!!SCRIPT: %lld more times: %s", static_cast<long long>(count),
                              r.line.c_str());
  const int64_t bytes = (n < 0 ? 0 : n < int(sizeof line) ? n : int(sizeof line) - 1) + kLineEnd;
  if (Fits(KIND{r.kind.text, r.kind.builtin, true}, bytes))
    Tell("%s", line);
  else
    s.dropped += count;
}

}  // namespace

void ScriptLogBudget::SetLimit(int64_t bytes) { State().limit = bytes > 0 ? bytes : 0; }

int64_t ScriptLogBudget::Limit() { return State().limit; }

int64_t ScriptLogBudget::Used() { return State().used; }

bool ScriptLogBudget::Admit(const char* kind, std::string_view line) {
  STATE& s = State();
  ScriptBudget::Run* run = ScriptBudget::Current();
  if (s.writing || !kind || !run) return true;
  // Outside the run's built-in calls the machine itself reports.
  // A run whose errors repeat has its steps taken away: it stops at its next
  // step (a backward jump or a call), the same place whether the byte
  // interpreter or the translated records run it.
  if (run->builtin < 0 && ++run->machineErrors >= kMachineErrorLimit) {
    run->tooManyErrors = true;
    if (run->steps) {
      run->stepsLeftAtErrors = *run->steps + run->reserve;
      *run->steps = -1;
    }
    run->reserve = 0;
  }
  const uint32_t now = plat::TimeGetTime();
  std::string buffer;
  const std::string_view text = Timeless(line, buffer);
  const auto known = s.index.find(text);
  if (known != s.index.end()) {
    REPEAT& r = s.repeats[known->second];
    ++r.count;
    if (now - r.since >= kSummaryMs) WriteCount(r, now);
    return false;
  }
  const KIND what{kind, run->builtin, false};
  const bool written = Fits(what, static_cast<int64_t>(line.size()) + kLineEnd);
  if (!written) ++s.dropped;
  if (s.repeats.size() < kRepeatLines) {
    s.repeats.push_back(REPEAT{std::string(text), what, 0, now});
    repeatsHeld_ = true;
    s.index.emplace(s.repeats.back().line, s.repeats.size() - 1);
  }
  return written;
}

bool ScriptLogBudget::ShowsBox(const char* kind) {
  STATE& s = State();
  const ScriptBudget::Run* run = ScriptBudget::Current();
  if (!kind || !run) return true;
  return s.boxes.size() < kKinds && s.boxes.insert(KIND{kind, run->builtin, false}).second;
}

void ScriptLogBudget::WriteRepeats() {
  STATE& s = State();
  repeatsHeld_ = false;
  if (s.repeats.empty()) return;
  const uint32_t now = plat::TimeGetTime();
  for (REPEAT& r : s.repeats) WriteCount(r, now);
  s.index.clear();
  s.repeats.clear();
  repeatsHeld_ = false;
}

void ScriptLogBudget::ScriptGone() {
  STATE& s = State();
  if (s.dropped > 0)
    Tell("!!!ERROR!!!SCRIPT: %lld lines the map's scripts caused were not written: they came past the log's bound "
         "of %lld bytes",
         static_cast<long long>(s.dropped), static_cast<long long>(s.limit));
  s.dropped = 0;
}

void ScriptLogBudget::Reset() {
  STATE& s = State();
  ScriptGone();
  s.used = 0;
  s.dropped = 0;
  s.pastTold = false;
  s.kinds.clear();
  s.boxes.clear();
  s.index.clear();
  s.repeats.clear();
  repeatsHeld_ = false;
}
