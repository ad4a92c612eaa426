#!/usr/bin/env bash
# Instances of the real program that start together on a damaged settings
# file, as the daemon starts one per monitor: many rounds of 2 and of 6, all
# released at once. Each start reads the file and writes it back (the
# screen subkeys are new); between them the damaged bytes are kept once,
# whole, and every value stays.
# usage: instances_together.sh SAVER
set -uo pipefail
saver=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
printf '[HKEY_CURRENT_USER\\Software\\Quillon Software\\Screensavers\\Marevia]\nDorodur Sound=dword:30\n\001 junk\nMute=dword:1\n' \
  >"$work/damaged.ini"

for instances in 2 6; do
  for round in $(seq 30); do
    home="$work/$instances-$round"
    dir="$home/.config/marevia"
    mkdir -p "$dir"
    cp "$work/damaged.ini" "$dir/settings.ini"
    # The gate: every instance waits for its line; the parent holds the FIFO
    # open both ways, so nobody blocks in open and one write lets all go.
    gate="$home/gate"
    mkfifo "$gate"
    exec 3<>"$gate"
    pids=()
    for i in $(seq "$instances"); do
      (read -r _ <&3 && exec 3>&- && HOME="$home" XDG_CONFIG_HOME="$home/.config" exec timeout 60 "$saver" /a) \
        >"$home/out.$i" 2>&1 &
      pids+=($!)
    done
    for _ in $(seq "$instances"); do echo go >&3; done
    for i in "${!pids[@]}"; do
      if ! wait "${pids[$i]}"; then
        echo "FAIL $instances instances, round $round: instance $((i + 1)) ended badly: $(cat "$home/out.$((i + 1))")"
        fail=1
      fi
    done
    exec 3>&-
    copies=$(find "$dir" -name 'settings.ini.damaged*' | wc -l)
    if [ "$copies" -ne 1 ] || ! cmp -s "$dir/settings.ini.damaged" "$work/damaged.ini"; then
      echo "FAIL $instances instances, round $round: $copies damaged copies, the original $(cmp -s "$dir/settings.ini.damaged" "$work/damaged.ini" && echo kept || echo lost)"
      fail=1
    fi
    for line in "Dorodur Sound=dword:30" "Mute=dword:1"; do
      grep -qx "$line" "$dir/settings.ini" || { echo "FAIL $instances instances, round $round: \"$line\" lost"; fail=1; }
    done
    if cat "$home"/out.* | grep -q .; then
      echo "FAIL $instances instances, round $round: said: $(cat "$home"/out.*)"
      fail=1
    fi
  done
done
[ "$fail" = 0 ] && echo "instances together: the damaged file kept once in every round, every value read"
exit $fail
