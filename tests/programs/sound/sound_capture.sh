#!/usr/bin/env bash
# The surf through each build's real sound output, captured and measured:
# the loop length, the volume and pan levels at the ends and in the centre
# against a full-volume centred capture, and a restart from the beginning.
# Linux: SDL's disk driver. Windows: Wine's DirectSound into an ALSA file device.
# Usage: sound_capture.sh linux PROBE CHECK | sound_capture.sh EMULATOR PROBE.exe CHECK
set -euo pipefail
runner=$1
probe=$2
check=$3
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
prefix="${MAREVIA_WINEPREFIX:-${MAREVIA_CACHE:-$HOME/.cache/marevia}/wineprefix}"

# capture NAME PROBE-OPTIONS...: plays into $work/NAME.{raw,wav}
capture() {
  local name=$1
  shift
  if [ "$runner" = linux ]; then
    SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/$name.raw" "$probe" "$@" 2>/dev/null
  else
    mkdir -p "$work/home"
    printf 'pcm.!default { type file  slave.pcm "null"  file "%s"  format "wav" }\n' "$work/$name.wav" \
      >"$work/home/.asoundrc"
    HOME="$work/home" MAREVIA_WINEPREFIX="$prefix" "$runner" "$probe" "$@"
  fi
}
measure() {
  local what=$1 name=$2
  shift 2
  if [ "$runner" = linux ]; then
    python3 "$check" "$what" "$work/$name.raw" "$@" --raw 48000 2
  else
    python3 "$check" "$what" "$work/$name.wav" "$@"
  fi
}
reference() { [ "$runner" = linux ] && echo "$work/$1.raw" || echo "$work/$1.wav"; }

# Wine's own pan and volume law is close to, not exactly, DirectSound's curve.
tol=0.3
[ "$runner" = linux ] || tol=1.0
# Wine mixes in 10 ms periods; on a loaded machine one late period shows as
# a 10 ms longer loop in the capture.
looptol=0.002
[ "$runner" = linux ] || looptol=0.025

status=0
capture centre --volume 100 --pan 50 --seconds 3.5
capture quiet --volume 0 --pan 50 --seconds 3.5
capture left --volume 100 --pan 0 --seconds 3.5
capture right --volume 100 --pan 100 --seconds 3.5
capture middle --volume 50 --pan 25 --seconds 3.5
capture loop --volume 100 --pan 50 --seconds 19
capture restart --volume 100 --pan 50 --seconds 2.5 --restart-at 1

measure level quiet "$(reference centre)" --expect -30 -30 --tolerance $tol || status=1
measure level left "$(reference centre)" --expect 0 -50 --tolerance $tol || status=1
measure level right "$(reference centre)" --expect -50 0 --tolerance $tol || status=1
measure level middle "$(reference centre)" --expect -15 -40 --tolerance $tol || status=1
measure loop loop --expect 8.48073 --tolerance $looptol || status=1
measure restart restart --at 1 || status=1
exit $status
