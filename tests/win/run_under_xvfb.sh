#!/bin/sh
# Runs a program under a virtual X server of its own (a free display number);
# exits 77, which CTest counts as skipped, when Xvfb is not installed.
if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v Xvfb >/dev/null 2>&1; then
  echo "Xvfb is not installed (scripts/install-deps installs it): skipping the real-window test"
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
