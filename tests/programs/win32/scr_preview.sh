#!/usr/bin/env bash
# "Marevia 3D.scr /p <frame>" in a preview frame of a stand-in for the
# display control panel (saver-host.exe): its child covers the frame's
# client area, it draws frames there, and destroying the frame ends it.
# Wine on Xvfb shows nothing of a device in another process's child window,
# so the window tree and the end are checked, not the picture.
set -uo pipefail
emulator=$1 host=$2 scr_dos=$3
status=0
out=$(timeout 150 "$emulator" "$host" preview "$scr_dos"); code=$?
echo "$out"
[ $code = 0 ] || { echo "FAIL: preview with its frame destroyed (host $code)"; status=1; }
grep -q "child 152x112 of frame 152x112, style child=1 visible=1, other process=1" <<<"$out" ||
  { echo "FAIL: the child window"; status=1; }
# With a frame limit the preview ends by itself: it presented its frames.
out=$(MAREVIA_TEST_FRAMES=20 timeout 150 "$emulator" "$host" preview-ends "$scr_dos"); code=$?
echo "$out"
[ $code = 0 ] || { echo "FAIL: the preview presented no frames (host $code)"; status=1; }
exit $status
