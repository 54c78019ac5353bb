// The program's one clock. Real by default; a test switches it to manual time
// and steps it, so that nothing in a test waits on the real clock.
#pragma once

#include <cstdint>

#include "platform/base/wintypes.h"

namespace plat {

// Milliseconds since an arbitrary start, wrapping at 2^32: the multimedia
// timer (timeGetTime) and the tick count (GetTickCount) read the same clock.
uint32_t TimeGetTime();
uint32_t GetTickCount();
// Waits; under the manual clock it advances the clock instead.
void SleepMs(uint32_t ms);

// The processor time the calling thread has used, in nanoseconds: the real
// one whatever the manual clock says. Each read is a call into the system.
int64_t ThreadCpuNs();
// Nanoseconds of real time since an arbitrary start, whatever the manual
// clock says. The system serves it without a call of its own, far cheaper
// than ThreadCpuNs; a thread's processor time never grows faster.
int64_t MonotonicNs();

void UseManualClock(uint32_t startMs);
void SetClock(uint32_t ms);
void AdvanceClock(uint32_t ms);
void UseRealClock();
bool IsManualClock();

struct LocalDateTime {
  int year = 1970;
  int month = 1;      // 1..12
  int day = 1;        // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 4;  // 0 = Sunday
};

// The local date and time now; a test can fix it.
LocalDateTime GetLocalDateTime();
void SetFixedLocalTime(const LocalDateTime* fixed);  // null returns to the real time

// FILETIME (100 ns since 1601, UTC) and Unix time in nanoseconds.
FILETIME UnixNsToFileTime(int64_t ns);
int64_t FileTimeToUnixNs(FILETIME ft);
// The local calendar time of a FILETIME.
LocalDateTime FileTimeToLocal(FILETIME ft);

}  // namespace plat
