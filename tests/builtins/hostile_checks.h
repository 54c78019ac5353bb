// What the rows of hostile scripts check their outcome with: counts of a
// text in the log, and a problem written out where a check fails.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>

#include "platform/base/clock.h"
#include "tests/support/child_process.h"

namespace builtintest {

// Runs a row in a child process that an alarm ends after `seconds` (a
// script that never ends fails its row, not the test), on the manual clock
// (counts of repeated lines come at the end of a run, not once a second of
// a busy machine); what it says is wrong, or what ended the child.
inline std::string RowInChild(unsigned seconds, const std::function<std::string()>& row) {
  return gwtest::TextOfChild([&]() -> std::string {
    alarm(seconds);
    plat::UseManualClock(0);
    return row();
  });
}

inline int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Empty when the check holds, else what is wrong on a line of its own.
inline std::string Expect(bool holds, const std::string& what) { return holds ? std::string() : what + "\n"; }

}  // namespace builtintest
