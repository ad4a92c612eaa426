#!/usr/bin/env bash
# xscreensaver's own settings program with the installed description: the
# hack is listed under its name and found on the PATH, its Settings dialog
# has every slider and switch, and moving the speed slider to the right end
# and saving stores `--speed 9` on the hack's command line. The description
# reaches the program through a private bind mount over its fixed config
# folder, so this needs root (it skips otherwise).
# usage: xscreensaver_settings.sh BUILD_DIR SOURCE_DIR
source "$(dirname "$0")/lib.sh"
build=$1 src=$2
[ "$(id -u)" = 0 ] || skip "needs root for the bind mount over /usr/share/xscreensaver/config"
for p in xscreensaver-settings unshare tesseract xdotool; do
  command -v $p >/dev/null || skip "$p is not installed (scripts/deps installs it)"
done
source "$(dirname "$0")/xscreensaver_lib.sh"

config="$scratch/config"
cp -r /usr/share/xscreensaver/config "$config"
cp "$scratch/usr/share/xscreensaver/config/marevia.xml" "$config/"
chmod -R a+rX "$config"

# The live preview pane runs the hack in a small window: it must stay silent.
# Its sound would go to this file (SDL's disk driver), its first frame to the log.
mkdir -p "$scratch/audio"
[ "$(id -u)" = 0 ] && chown "$user" "$scratch/audio"
user_env+=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/audio/preview.raw" MAREVIA_REPORT_FIRST_FRAME=1)
start_daemon   # else the settings program asks whether to start one
unshare -m sh -c "mount --bind '$config' /usr/share/xscreensaver/config &&
  exec runuser -u '$user' -- ${user_env[*]} xscreensaver-settings" >"$scratch/settings.log" 2>&1 &
settings=$!
cleanups+=("kill $settings 2>/dev/null")

# Screenshot (of the screen, or of one window) and OCR, read at twice the
# size; prints "x y" of the centre of the first word matching, in the
# coordinates of what was shot.
shot="$build/packaging/xscreensaver-settings.png"
find_word() {  # find_word REGEX [WINDOW]
  import -window "${2:-root}" "$shot" 2>/dev/null || return 1
  convert "$shot" -resize 200% "$scratch/big.png"
  tesseract "$scratch/big.png" - tsv 2>/dev/null | awk -F'\t' -v re="$1" \
    '$12 ~ re { print int(($7 + $9 / 2) / 2), int(($8 + $10 / 2) / 2); found = 1; exit }
     END { exit !found }'
}
wait_word() {  # wait_word REGEX: like find_word, until a 90 s deadline (OCR is slow on a loaded machine)
  local end=$((SECONDS + 90))
  while [ $SECONDS -lt $end ]; do find_word "$1" && return 0; sleep 1; done
  return 1
}

listed() { wait_word '^3D$' >/dev/null; }
check "the settings program lists the hack as \"Marevia 3D\"" listed
xy=$(wait_word '^Settings' || true)
check "the settings program shows its Settings button" [ -n "$xy" ]
[ -n "$xy" ] || finish
xdotool mousemove $xy click 1
# Without a window manager the dialog may open off screen: bring it over.
dialog="" end=$((SECONDS + 60))
while [ $SECONDS -lt $end ]; do
  dialog=$(xdotool search --name 'Marevia 3D Settings' 2>/dev/null | tail -n 1 || true)
  [ -n "$dialog" ] && break
  sleep 0.2
done
check "Settings opens the hack's dialog" [ -n "$dialog" ]
[ -n "$dialog" ] || finish
for w in $(xdotool search --name 'Marevia 3D Settings'); do xdotool windowmove "$w" 0 0; done
# Read it once it has drawn its controls (read again until it has).
end=$((SECONDS + 60))
while [ $SECONDS -lt $end ]; do
  import -window "$dialog" "$scratch/dialog.png" 2>/dev/null || { sleep 0.5; continue; }
  convert "$scratch/dialog.png" -resize 200% "$scratch/dialog-big.png"
  tesseract "$scratch/dialog-big.png" "$scratch/ocr" >/dev/null 2>&1 || true
  grep -q 'Frame rate' "$scratch/ocr.txt" 2>/dev/null && break
  sleep 0.5
done
for label in 'Speed' 'Caustic light' 'Surf volume' 'Balance' 'Frame rate' \
             'Sound of the surf' 'Show frame rate' 'underwater scene'; do
  check "dialog shows \"$label\"" grep -qF "$label" "$scratch/ocr.txt"
done

# Speed to the right end: its knob (half way between the Slow and Fast labels
# at the default 5) dragged past the end of the track; then Save.
saved=1
for attempt in 1 2 3; do
  slow=$(find_word '^Slow$' "$dialog" || true) fast=$(find_word '^Fast$' "$dialog" || true)
  if [ -n "$slow" ] && [ -n "$fast" ]; then
    read -r sx sy <<<"$slow"; read -r fx _ <<<"$fast"
    xdotool mousemove --window "$dialog" $(( (sx + fx) / 2 )) "$sy" mousedown 1
    for x in $(seq $(( (sx + fx) / 2 )) 10 "$fx"); do xdotool mousemove --window "$dialog" "$x" "$sy"; done
    xdotool mouseup 1
    sleep 0.5
    save=$(find_word '^Save$' "$dialog" || true)
    [ -n "$save" ] && xdotool mousemove --window "$dialog" $save click 1
  fi
  for _ in $(seq 25); do
    grep -q 'marevia --root --speed 9' "$home/.xscreensaver" && { saved=0; break; }
    sleep 0.2
  done
  [ "$saved" = 0 ] && break
  echo "attempt $attempt: not saved yet"
done
check "Save puts --speed 9 on the hack's command line" [ "$saved" = 0 ]
[ "$saved" = 0 ] || grep -n 'marevia' "$home/.xscreensaver" || true
# The settings program wrote the file anew: comment lines, the one in which
# add keeps the pick it replaced among them, do not survive. remove then
# takes the hack out with mode random and no hack selected.
if [ "$saved" = 0 ]; then
  check "the settings program keeps no comment line" \
    sh -c "! grep -q '^#.*marevia-xscreensaver' '$home/.xscreensaver'"
  runuser -u "$user" -- "${user_env[@]}" marevia-xscreensaver remove >"$scratch/remove.log" 2>&1 || cat "$scratch/remove.log"
  after=$(sed -n 's/^mode:[[:space:]]*//p; s/^selected:[[:space:]]*//p' "$home/.xscreensaver" | tr '\n' ' ')
  check "then remove: mode random, none selected (got $after)" [ "$after" = "random -1 " ]
  check "and the hack is gone from the list" sh -c "! grep -q 'marevia --root' '$home/.xscreensaver'"
fi
# By now the preview has drawn for a while; had it opened the sound, the file
# would exist.
check "the preview pane drew the scene" grep -q "first frame presented" "$scratch/settings.log"
check "the preview pane plays no surf" [ ! -e "$scratch/audio/preview.raw" ]
finish
