/*
 * Serves the time from the system or from a counter that callers step by hand. The switch g_manual
 * governs only the millisecond clock and SleepMs; the nanosecond readings go to the system
 * regardless. The local date has a separate override, g_fixedLocal, so stepping the manual clock
 * does not move the date. The rest converts between Unix nanoseconds, FILETIME and calendar
 * fields.
 */
#include "platform/base/clock.h"

#include <time.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace plat {

namespace {

bool g_manual = false;
uint32_t g_manualMs = 0;
bool g_fixedLocal = false;
LocalDateTime g_fixed;

uint32_t RealMs() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Unsigned subtraction
  // still gives the right interval across the wrap: 5 - 0xFFFFFFFB is 10.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

LocalDateTime FromTm(const struct tm& t, int ms) {
  LocalDateTime d;
  // struct tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  d.year = t.tm_year + 1900;
  d.month = t.tm_mon + 1;
  d.day = t.tm_mday;
  d.hour = t.tm_hour;
  d.minute = t.tm_min;
  d.second = t.tm_sec;
  d.millisecond = ms;
  d.dayOfWeek = t.tm_wday;
  return d;
}

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDiff = 116444736000000000LL;

}  // namespace

uint32_t TimeGetTime() { return g_manual ? g_manualMs : RealMs(); }
uint32_t GetTickCount() { return TimeGetTime(); }

void SleepMs(uint32_t ms) {
  if (g_manual) {
    g_manualMs += ms;
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void UseManualClock(uint32_t startMs) {
  g_manual = true;
  g_manualMs = startMs;
}
int64_t ThreadCpuNs() {
  struct timespec ts;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  // Widened before the multiplication, so that the product is computed in 64 bits whatever the
  // width of time_t.
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t MonotonicNs() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Under the real clock this has no visible effect, and UseManualClock overwrites the value with
// its own start.
void SetClock(uint32_t ms) { g_manualMs = ms; }
void AdvanceClock(uint32_t ms) { g_manualMs += ms; }
void UseRealClock() { g_manual = false; }
bool IsManualClock() { return g_manual; }

LocalDateTime GetLocalDateTime() {
  if (g_fixedLocal) return g_fixed;
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm t;
  localtime_r(&ts.tv_sec, &t);
  return FromTm(t, static_cast<int>(ts.tv_nsec / 1000000));
}

void SetFixedLocalTime(const LocalDateTime* fixed) {
  g_fixedLocal = fixed != nullptr;
  // The value is copied, so the caller's object need not outlive the call.
  if (fixed) g_fixed = *fixed;
}

FILETIME UnixNsToFileTime(int64_t ns) {
  // Even INT64_MIN / 100, about -9.2e16, stays positive once kEpochDiff is added, so the unsigned
  // cast is exact. For ns = 0 the halves are 0x019DB1DE (high) and 0xD53E8000 (low).
  uint64_t v = static_cast<uint64_t>(ns / 100 + kEpochDiff);
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return ft;
}

int64_t FileTimeToUnixNs(FILETIME ft) {
  uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // Every FILETIME is a time, but not every one fits in 64-bit nanoseconds
  // since 1970 (the zero FILETIME, 1601, does not): those stop at the ends.
  __int128 ns = (static_cast<__int128>(v) - kEpochDiff) * 100;
  // The zero FILETIME comes to about -1.16e19, below the least int64_t of about -9.22e18, hence
  // the wider type above.
  if (ns < INT64_MIN) return INT64_MIN;
  if (ns > INT64_MAX) return INT64_MAX;
  return static_cast<int64_t>(ns);
}

LocalDateTime FileTimeToLocal(FILETIME ft) {
  int64_t ns = FileTimeToUnixNs(ft);
  time_t secs = static_cast<time_t>(ns / 1000000000);
  struct tm t;
  localtime_r(&secs, &t);
  return FromTm(t, static_cast<int>((ns / 1000000) % 1000));
}

}  // namespace plat
