#!/usr/bin/env bash
# The display the window tests draw on: ctest runs them on $DISPLAY. Without
# one they cannot run (they would skip or fail one by one): this test fails
# instead, once, and ctest runs none of them. scripts/test and
# scripts/with-xvfb give ctest a private display.
set -u
how="run them on a display: scripts/with-xvfb ctest --preset PRESET, or scripts/test"
if [ -z "${DISPLAY:-}" ]; then
  echo "FAIL: no X display (DISPLAY is not set) for the window tests: $how" >&2
  exit 1
fi
if ! timeout 60 xdpyinfo >/dev/null 2>&1; then
  echo "FAIL: the X display $DISPLAY does not answer: $how" >&2
  exit 1
fi
echo "display $DISPLAY: $(xdpyinfo | sed -n 's/^ *dimensions: *\([0-9x]*\).*/\1/p' | head -n 1)"
