#!/usr/bin/env bash
# The dialogs as a user meets them, on the X display: the demo program opens
# the configuration dialog; every dialog is photographed and its Italian
# texts read back with tesseract; clicks open the sound and display dialogs,
# OK keeps the choices made and Escape (Cancel) throws them away.
# Then the saver itself in configuration mode (/c).
# usage: dialog_screens.sh EMULATOR|"" DEMO SAVER OUTDIR
set -uo pipefail
emulator=$1 demo=$2 saver=$3 out=$4
mkdir -p "$out"
fail=0
pid=

run_demo() {  # id, output file
  if [ -n "$emulator" ]; then "$emulator" "$demo" "$1" >"$2" 2>/dev/null &
  else "$demo" "$1" >"$2" 2>/dev/null &
  fi
  pid=$!
}

# Waits for a window of that name; prints "id x y width height".
wait_window() {  # wait_window NAME [TRIES]: tries 0.2 s apart (150: 30 s)
  local id
  for _ in $(seq "${2:-150}"); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1)
    if [ -n "$id" ]; then
      eval "$(xdotool getwindowgeometry --shell "$id")"
      echo "$id $X $Y $WIDTH $HEIGHT"
      return 0
    fi
    sleep 0.2
  done
  return 1
}

wait_gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}

# Photographs a window and checks that tesseract reads each word; photographs
# again for up to 60 s while a word is missing (a busy machine paints late).
read_texts() {  # name, geometry "x y w h", words...
  local name=$1 geometry=$2 deadline=$((SECONDS + 60)) missing word
  shift 2
  read -r x y w h <<<"$geometry"
  while :; do
    read_once "$name" "$x" "$y" "$w" "$h"
    missing=()
    for word in "$@"; do
      grep -qi -- "$word" "$out/$name.txt" || missing+=("$word")
    done
    [ ${#missing[@]} -gt 0 ] && [ $SECONDS -lt $deadline ] || break
    sleep 1
  done
  for word in "${missing[@]}"; do
    echo "FAIL $name: \"$word\" not read"
    fail=1
  done
}

read_once() {  # name x y w h: the window's picture and all its readings in $out/name.txt
  local name=$1 x=$2 y=$3 w=$4 h=$5
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out/$name.png"
  # Small dialog text: several enlargements, page and sparse layouts; a word
  # counts as visible when any reading has it.
  local k=0 jobs=()
  for scale in "-resize 300% -colorspace Gray" "-resize 400% -colorspace Gray" "-filter point -resize 300% -colorspace Gray"; do
    k=$((k + 1))
    # shellcheck disable=SC2086
    convert "$out/$name.png" $scale "$out/$name-$k.png"
    for psm in 3 11; do
      OMP_THREAD_LIMIT=1 tesseract "$out/$name-$k.png" - -l ita --psm $psm 2>/dev/null >"$out/$name-$k-$psm.txt" &
      jobs+=($!)
    done
  done
  wait "${jobs[@]}"
  cat "$out/$name"-?-*.txt >"$out/$name.txt"
  rm -f "$out/$name"-?.png "$out/$name"-?-*.txt
}

# Clicks at a point given in the dialog's units.
click_du() {  # window "id x y w h", dialog width and height in dialog units, du x, du y
  read -r _ x y w h <<<"$1"
  local px=$(( x + $4 * w / $2 )) py=$(( y + $5 * h / $3 ))
  xdotool mousemove "$px" "$py" click 1
  sleep 0.5
}

key_to() {  # window "id ...", key
  read -r id _ <<<"$1"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key "$2"
  sleep 0.3
}

# A key that closes the window NAME: sent again (while NAME is still there)
# when the window does not go within 10 s; a busy Wine can lose one that
# arrives before the dialog has the keyboard. Fails after 60 s.
key_until_gone() {  # window "id ...", NAME, key
  local deadline=$((SECONDS + 60))
  while xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || return 1
    key_to "$1" "$3"
    for _ in $(seq 100); do
      xdotool search --onlyvisible --name "^$2\$" >/dev/null 2>&1 || return 0
      sleep 0.1
    done
  done
}

finish() {  # waits for the demo to end by itself, with status 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL the demo did not end"; kill "$pid"; wait "$pid" 2>/dev/null; fail=1
    return
  fi
  local status=0
  wait "$pid" 2>/dev/null || status=$?
  if [ "$status" -ne 0 ]; then echo "FAIL the program ended with status $status"; fail=1; fi
}

expect_line() {  # file, pattern
  if ! grep -q -- "$2" "$1"; then echo "FAIL expected \"$2\" in: $(cat "$1")"; fail=1; fi
}

# 1. Configuration dialog, the sound dialog behind 1007, the display dialog
#    behind 1006 (two adapters: dialog 201); leave monitor 1 black; OK, OK.
run_demo 106 "$out/ok.out"
config=$(wait_window "Marevia 3D Screensaver") || { echo "FAIL no configuration dialog"; kill "$pid"; exit 1; }
read_texts config "${config#* }" "Vedi Impostazioni" "Impostazioni Suono" "Impostazioni Screensaver" \
  "Velocita" "Luminosit" "Cancella" "Sito Online" "Marevia 3D Screensaver ver 1.5.3"
click_du "$config" 240 148 90 56                       # 1007
if sound=$(wait_window "Impostazioni Suono"); then
  read_texts sound "${sound#* }" "Volume" "OK" "Cancella" "Scheda Suono" "Surf"
  key_until_gone "$sound" "Impostazioni Suono" Escape || { echo "FAIL Escape left the sound dialog open"; fail=1; }
else
  echo "FAIL no sound dialog"; fail=1
fi
# A click can come before the dialog is back from the sound dialog and be
# lost: clicked again while the display dialog has not shown.
display=""
for _ in 1 2 3; do
  click_du "$config" 240 148 90 22                     # 1006
  display=$(wait_window "Vedi Impostazioni" 75) && break
done
if [ -n "$display" ]; then
  read_texts display "${display#* }" "Monitor 2" "Adattatore Video" "Nome" "Rendering" \
    "Aiuto" "Disattiva" "Utilizzo Monitor" "Vedi screen saver su questo monitor" \
    "Non visualizzare niente su questo monitor" "Modalita Visualizzazione" "Automatic" \
    "Nota: la modalita automatica" "Impostazioni Doppio Monitor" "Mostra immagini in ordine inverso" \
    "Cancella"
  click_du "$display" 270 281 24 125                   # 2008: leave black
  click_du "$display" 270 281 184 266                  # OK
  wait_gone "Vedi Impostazioni" || { echo "FAIL OK left the display dialog open"; fail=1; }
else
  echo "FAIL no display dialog"; fail=1
fi
click_du "$config" 240 148 209 16                      # OK
finish
expect_line "$out/ok.out" "^stored result=1 speed=5 brightness=3 volume=101 balance=50 mute=0 reverse=0 screen=1,0,0,0,0 screen=0,0,0,0,0"

# 2. The same change, then Escape in the configuration dialog: nothing stays.
run_demo 106 "$out/cancel.out"
if config=$(wait_window "Marevia 3D Screensaver"); then
  click_du "$config" 240 148 90 22
  if display=$(wait_window "Vedi Impostazioni"); then
    click_du "$display" 270 281 24 125
    click_du "$display" 270 281 184 266
    wait_gone "Vedi Impostazioni"
  fi
  key_to "$config" Escape
fi
finish
expect_line "$out/cancel.out" "^memory result=2 speed=5 brightness=3 volume=101 balance=50 mute=0 reverse=0 screen=0,0,0,0,0 screen=0,0,0,0,0"

# 3. Dialog 200 (one adapter): its texts, OK. Wine's stand-in for Tahoma is
#    wider than Windows' own, and the end of the 2010 label wraps out of sight.
run_demo 200 "$out/single.out"
if single=$(wait_window "Vedi Impostazioni"); then
  read_texts single "${single#* }" "Adattatore Video" "Disabilita hardware di rendering 3D" \
    "Modalita Visualizzazione" "Vedi modalita per questo adattatore" "Automatic" "Cancella"
  click_du "$single" 255 170 168 155                  # OK
else
  echo "FAIL no dialog 200"; fail=1
fi
finish
expect_line "$out/single.out" "^stored result=1"

# 4. The sound dialog alone: Enter is OK (the focus starts on it).
run_demo 2214 "$out/sound.out"
if sound=$(wait_window "Impostazioni Suono"); then
  key_until_gone "$sound" "Impostazioni Suono" Return || { echo "FAIL Enter left the sound dialog open"; fail=1; }
else
  echo "FAIL no sound dialog"; fail=1
fi
finish
expect_line "$out/sound.out" "^memory result=1"

# 5. The saver's own configuration mode. On Linux, with a settings file of
#    its own: the speed trackbar to its right end, OK, and the file holds 9.
#    Under Wine the prefix is shared with other tests: Cancel only, after
#    which every value exists (the dialog saved them when it opened).
home="$out/home"
rm -rf "$home"
mkdir -p "$home"
prefix="${MAREVIA_WINEPREFIX:-${MAREVIA_CACHE:-$HOME/.cache/marevia}/wineprefix}"
key='HKCU\Software\Quillon Software\Screensavers\Marevia'
if [ -n "$emulator" ]; then
  # Absent values read as the defaults the dialog then writes: others see no change.
  WINEPREFIX="$prefix" wine reg delete "$key" /f >/dev/null 2>&1
  "$emulator" "$saver" /c >"$out/saver.out" 2>&1 &
else
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$saver" /c >"$out/saver.out" 2>&1 &
fi
pid=$!
if config=$(wait_window "Marevia 3D Screensaver"); then
  read_texts saver "${config#* }" "Vedi Impostazioni" "Impostazioni Suono" "Luminosit" "Cancella"     "Sito Online" "Marevia 3D Screensaver ver 1.5.3"
  if [ -n "$emulator" ]; then
    key_to "$config" Escape
  else
    for _ in $(seq 9); do click_du "$config" 240 148 167 90; done
    click_du "$config" 240 148 209 16
  fi
else
  echo "FAIL the saver showed no configuration dialog"; fail=1
fi
finish
if [ -n "$emulator" ]; then
  WINEPREFIX="$prefix" wine reg query "$key" 2>/dev/null | tr -d '\r' >"$out/saver.reg"
  expect_line "$out/saver.reg" "Dorodur Speed *REG_DWORD *0x5$"
  expect_line "$out/saver.reg" "Dorodur Sound *REG_DWORD *0x65$"
else
  expect_line "$home/.config/marevia/settings.ini" "^Dorodur Speed=dword:9"
  expect_line "$home/.config/marevia/settings.ini" "^Caustic Lighting=dword:3"
fi

# 6. Linux: a folder where the settings file should be. OK cannot save: a
#    message box says so and why, the dialog stays open, Cancel leaves, and
#    the folder is still there. (Wine's registry does not refuse a write;
#    the refusal's path is the same portable code, tested with the fakes.)
count_windows() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
wait_count() {  # name, count
  for _ in $(seq 150); do [ "$(count_windows "$1")" -eq "$2" ] && return 0; sleep 0.2; done
  return 1
}
if [ -z "$emulator" ]; then
  home="$out/home-refused"
  rm -rf "$home"
  mkdir -p "$home/.config/marevia/settings.ini"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" "$saver" /c >"$out/refused.out" 2>&1 &
  pid=$!
  if config=$(wait_window "Marevia 3D Screensaver"); then
    click_du "$config" 240 148 209 16                  # OK
    if wait_count "Marevia 3D Screensaver" 2; then
      box=$(xdotool search --onlyvisible --name "^Marevia 3D Screensaver\$" | tail -1)
      eval "$(xdotool getwindowgeometry --shell "$box")"
      read_texts refused "$X $Y $WIDTH $HEIGHT" "Impossibile salvare le impostazioni" "cartella"
      key_to "$box" Return
      wait_count "Marevia 3D Screensaver" 1 || { echo "FAIL the message box stayed"; fail=1; }
      config=$(wait_window "Marevia 3D Screensaver") && key_to "$config" Escape
    else
      echo "FAIL OK with no place to save showed no message box"; fail=1
    fi
  else
    echo "FAIL the saver showed no configuration dialog"; fail=1
  fi
  finish
  [ -d "$home/.config/marevia/settings.ini" ] || { echo "FAIL the folder in place of the file was replaced"; fail=1; }
  expect_line "$out/refused.out" "settings.ini is not a regular file"
fi

[ "$fail" = 0 ] && echo "dialogs: all texts read, OK and Cancel behave"
exit $fail
