// The autosave: a copy beside the edited file, written every 30 seconds
// while the map has changed and when the map first runs, and named at
// start-up when a crash left it newer than the map.
#pragma once

#include <cstdint>

// The autosave's period in ms of the frame clock. The "AutoSavePeriod"
// setting does not change it.
constexpr uint32_t kAutoSaveInterval = 30000;

// Whether the autosave is due at the frame clock `now` after the last one:
// more than the interval between them, counted in unsigned ms so that the
// clock's wrap keeps the period.
inline bool AutoSaveDue(uint32_t now, uint32_t last) { return now - last > kAutoSaveInterval; }
