#!/bin/sh
# Runs a program under a virtual X server of its own (a free display number);
# exits 77, which CTest counts as skipped, when Xvfb is not installed.
# When the program fails, says how it ended (a status, or the signal that
# ended it, which prints nothing of itself) and what the X server wrote.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed (scripts/install-deps installs it): skipping the real-window test"
  exit 77
fi
server_log=$(mktemp "${TMPDIR:-/tmp}/xvfb-log.XXXXXX") || exit 1
xvfb-run -a -e "$server_log" -s "-screen 0 1280x1024x24" sh -c '
  "$@"
  rc=$?
  if [ $rc -gt 128 ] && [ $rc -lt 160 ]; then
    echo "run_under_xvfb: $1 ended by signal $((rc - 128))" >&2
  elif [ $rc -ne 0 ]; then
    echo "run_under_xvfb: $1 ended with status $rc" >&2
  fi
  exit $rc' run_under_xvfb "$@"
rc=$?
if [ $rc -ne 0 ] && [ -s "$server_log" ]; then
  echo "run_under_xvfb: the X server wrote:" >&2
  cat "$server_log" >&2
fi
rm -f -- "$server_log"
exit $rc
