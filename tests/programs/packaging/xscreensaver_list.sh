#!/usr/bin/env bash
# marevia-xscreensaver on copies of a ~/.xscreensaver: add lists the hack
# first and picks it, leaving every other line as it was; remove takes it out
# and, while it is still the pick, brings back the mode and selection add
# replaced. The user's file is never corrupted or replaced by something else:
# links are followed, what is not a regular file is refused, the mode and
# line ends stay, nothing is left behind, and two runs at once take turns.
# usage: xscreensaver_list.sh SOURCE_DIR [TOOL]
source "$(dirname "$0")/lib.sh"
src=$1
tool=${2:-$src/packaging/marevia-xscreensaver}
run() { sh "$tool" "$@"; }

# The user picked moebius (entry 1); superquadrics is switched off.
cat >"$scratch/user" <<'CONF'
mode:		one
selected:	1
lock:		False
programs:							      \
				maze --root				    \n\
  GL: 				moebius --root				    \n\
- GL: 				superquadrics --root			    \n\


pointerHysteresis:	10
CONF
entry='  GL: "Marevia 3D" marevia --root \n\'
field() { sed -n "s/^$1:[[:space:]]*//p" "$2" | tr -d '\r'; }
listed() { grep -cF "marevia --root" "$1" || true; }
# Without the mode, selection, the hack and what add remembers, the file is the user's.
strip() { grep -vE '^(mode|selected):|marevia --root|^# Before marevia-xscreensaver' "$1"; }
# Files in a folder other than the ones named: what a run left behind.
leftovers() {  # leftovers DIR NAME...
  local d=$1; shift
  local names=" $* "
  find "$d" -mindepth 1 -maxdepth 1 -printf '%f\n' | while read -r f; do
    case "$names" in *" $f "*) ;; *) echo "$f" ;; esac
  done
}

# case: steps, then the mode, selection and number of hack lines after them,
# and whether the file is then byte for byte the user's.
#   pick:N   the user selects entry N     mode:M  the user sets mode M
#   forget   the settings program rewrote the file (it keeps no comments)
cases=(
  "add|one|0|1|no"
  "add add|one|0|1|no"
  "add remove|one|1|0|yes"
  "add add remove|one|1|0|yes"
  "add pick:3 remove|one|2|0|no"
  "add pick:2 remove|one|1|0|no"
  "add mode:random remove|random|-1|0|no"
  "add forget remove|random|-1|0|no"
  "add pick:2 add remove|one|1|0|no"
  "remove|one|1|0|yes"
)
for c in "${cases[@]}"; do
  IFS='|' read -r steps mode selected count same <<<"$c"
  mkdir -p "$scratch/table"
  f="$scratch/table/xscreensaver"
  cp "$scratch/user" "$f"
  for s in $steps; do
    case "$s" in
      pick:*) sed -i "s/^selected:.*/selected:\t${s#pick:}/" "$f" ;;
      mode:*) sed -i "s/^mode:.*/mode:\t\t${s#mode:}/" "$f" ;;
      forget) sed -i '/^#/d' "$f" ;;
      *) run "$s" "$f" >/dev/null ;;
    esac
  done
  got="$(field mode "$f")|$(field selected "$f")|$(listed "$f")"
  check "$steps: mode, selected, listed = $got" [ "$got" = "$mode|$selected|$count" ]
  check "$steps: every other line kept" cmp -s <(strip "$scratch/user") <(strip "$f")
  [ "$same" = no ] || check "$steps: the user's file again, byte for byte" cmp -s "$scratch/user" "$f"
  check "$steps: nothing left beside it" [ -z "$(leftovers "$scratch/table" xscreensaver)" ]
done

cp "$scratch/user" "$scratch/first"
run add "$scratch/first" >/dev/null
check "add puts the hack first" [ "$(grep -A1 '^programs:' "$scratch/first" | sed -n 2p)" = "$entry" ]

# Listed but switched off: add switches it on and picks its entry.
sed "s|^- GL: .*superquadrics.*|- GL: \"Marevia 3D\" marevia --root \\\\n\\\\|" "$scratch/user" >"$scratch/off"
run add "$scratch/off" >/dev/null
check "a switched-off entry is switched on" [ "$(grep -F 'marevia --root' "$scratch/off")" = "$entry" ]
check "and picked where it is (entry 2)" [ "$(field selected "$scratch/off")" = 2 ]

# Lists written by hand, each with add then remove: the file as it was (or,
# where add had to move the first hack to a line of its own, the same hacks),
# and after add no line of the user's swallowed into the list (a key line
# still begins a line of its own, after one that does not go on).
key_after_list() { grep -B1 "^$2" "$1" | head -n 1 | grep -qv '\\$'; }
# The hacks of the programs list as xscreensaver reads them, one a line.
hacks_of() {
  tr -d '\r' <"$1" | awk '/^programs:/ { on = 1; sub(/^programs:/, "") }
    on { go = $0 ~ /\\$/; sub(/\\$/, ""); v = v $0; if (!go) exit }
    END { n = split(v, h, /\\n/); for (i = 1; i <= n; i++) { gsub(/[ \t]+/, " ", h[i]); sub(/^ /, "", h[i]); sub(/ $/, "", h[i]); if (h[i] != "") print h[i] } }'
}
hand_lists=(
  "empty list, then a key|programs:\nlock:\t\tFalse\n|lock:|bytes"
  "empty list at the end|lock:\t\tFalse\nprograms:\n||bytes"
  "the first hack on the programs line|programs: maze -root \\\\n\\\\\n  xmatrix -root\nlock: False\n|lock:|hacks"
  "the last hack without its end|programs: \\\\\n  maze -root \\\\n\\\\\n  xmatrix -root\nlock: False\n|lock:|bytes"
  "no end after the last line|mode: random\nprograms: \\\\\n  maze -root \\\\n||bytes"
  "CRLF line ends|mode: one\r\nselected: 1\r\nprograms: \\\\\r\n  maze -root \\\\n\\\\\r\n  xmatrix -root \\\\n\\\\\r\n\r\nlock: False\r\n|lock:|bytes"
  "keys in other cases, a comment|# mine\nMode: one\nSELECTED: 0\nprograms: \\\\\n  maze -root \\\\n\\\\\n\n||bytes"
)
for h in "${hand_lists[@]}"; do
  IFS='|' read -r what text key exact <<<"$h"
  f="$scratch/hand"
  printf "$text" >"$f"
  cp "$f" "$scratch/hand.before"
  run add "$f" >/dev/null
  check "$what: add lists the hack first" [ "$(hacks_of "$f" | head -n 1)" = 'GL: "Marevia 3D" marevia --root' ]
  [ -z "$key" ] || check "$what: add leaves $key on a line of its own" key_after_list "$f" "$key"
  if grep -q $'\r$' "$scratch/hand.before"; then
    check "$what: every line ends in CRLF after add" [ -z "$(grep -v $'\r$' "$f")" ]
  fi
  run remove "$f" >/dev/null
  if [ "$exact" = bytes ]; then
    check "$what: add then remove gives the file back, byte for byte (no stray \\)" cmp -s "$scratch/hand.before" "$f"
  else
    check "$what: add then remove gives the same hacks back" cmp -s <(hacks_of "$scratch/hand.before") <(hacks_of "$f")
  fi
done

# Listed last by hand: remove ends the list at the hack before it.
printf 'programs: \\\n  maze -root \\n\\\n  GL: marevia --root \\n\nlock: False\n' >"$scratch/last"
run remove "$scratch/last" >/dev/null
check "the last hack taken: the list ends at the one before (no stray \\)" \
  [ "$(grep -c '\\$' "$scratch/last")|$(grep -c '^  maze -root \\n$' "$scratch/last")" = "1|1" ]

# No file: the system's list (a small stand-in) after the hack.
cat >"$scratch/system" <<'CONF'
*timeout:		0:10:00
*programs:								      \
				maze --root				    \n\
  GL: 				moebius --root				    \n\

*pointerHysteresis:	10
CONF
export MAREVIA_XSCREENSAVER_DEFAULTS="$scratch/system"
mkdir "$scratch/home"
new="$scratch/home/.xscreensaver"
run add "$new" >/dev/null
check "without a file: the hack and the system's list" \
  [ "$(sed -n '/^programs:/,/^$/p' "$new" | grep -c '\\n')" = 3 ]
check "without a file: picked" [ "$(field mode "$new")|$(field selected "$new")" = "one|0" ]
check "without a file: nothing else of the system's" sh -c "! grep -q 'timeout' '$new'"
run remove "$new" >/dev/null
check "without a file: add then remove leaves no file" [ -z "$(leftovers "$scratch/home")" ]
run add "$new" >/dev/null
echo "lock:		True" >>"$new"
run remove "$new" >/dev/null
check "without a file, a line of the user's since: the file stays, random, none selected" \
  [ "$(field lock "$new")|$(field mode "$new")|$(field selected "$new")|$(listed "$new")" = "True|random|-1|0" ]
rm -f "$new"
unset MAREVIA_XSCREENSAVER_DEFAULTS

rc=0; run remove "$scratch/absent" >/dev/null || rc=$?
check "remove without a file: status 0, no file made" sh -c "[ '$rc' = 0 ] && [ ! -e '$scratch/absent' ]"
rc=0; run list "$scratch/user" >/dev/null 2>&1 || rc=$?
check "an unknown action: status 2" [ "$rc" = 2 ]

# What is at the path. Each case: what it is, how it is made in the folder
# $d as "x", what add must do (edit: the hack is listed in the file the path
# leads to; refuse: status 1, one line on stderr, the thing as it was).
# The checks of permissions need a user the permissions hold for.
as_user=()
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 0711 "$scratch"
fi
edited_ok() { [ "$rc" = 0 ] && [ "$(listed "$1")" = 1 ]; }
one_line() { [ "$(wc -l <"$1")" = 1 ] && grep -q '^marevia-xscreensaver: ' "$1"; }
kinds=(
  "a link (a dotfile manager's)|mkdir dots; cp '$scratch/user' dots/xs; ln -s dots/xs x|edit|dots/xs"
  "a link to a link|mkdir dots; cp '$scratch/user' dots/xs; ln -s dots/xs y; ln -s y x|edit|dots/xs"
  "a file of mode 0400|cp '$scratch/user' x; chmod 0400 x|edit|x"
  "a file of mode 0640|cp '$scratch/user' x; chmod 0640 x|edit|x"
  "a FIFO|mkfifo x|refuse|"
  "a socket|python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind(\"x\")'|refuse|"
  "a link to /dev/zero|ln -s /dev/zero x|refuse|"
  "a folder|mkdir x|refuse|"
  "an unreadable file|cp '$scratch/user' x; chmod 0200 x|refuse|"
  "a file in a folder it cannot write|cp '$scratch/user' x; chmod 0555 .|refuse|"
)
for k in "${kinds[@]}"; do
  IFS='|' read -r what make expect edited <<<"$k"
  d="$scratch/kind"
  rm -rf "$d"; mkdir "$d"
  (cd "$d" && eval "$make")
  [ ${#as_user[@]} = 0 ] || chown -hR 65534:65534 "$d"
  before=$(cd "$d" && find . -printf '%p %y %m %l %s\n' | sort)
  rc=0
  timeout 60 "${as_user[@]}" sh "$tool" add "$d/x" >"$scratch/out" 2>"$scratch/err" || rc=$?
  if [ "$expect" = edit ]; then
    check "$what: add edits it (status $rc)" edited_ok "$d/$edited"
    mode_before=$(sed -n "s|^./$edited f \([0-7]*\) .*|\1|p" <<<"$before")
    check "$what: its mode stays $mode_before" [ "$(stat -c %a "$d/$edited")" = "$mode_before" ]
    [ "$edited" = x ] || check "$what: the link stays a link" [ -L "$d/x" ]
    names=$(cd "$d" && find . -printf '%p %y\n' | sort)
    check "$what: nothing left beside it" [ "$names" = "$(awk '{ print $1, $2 }' <<<"$before")" ]
  else
    check "$what: refused with status 1 (got $rc, not a hang)" [ "$rc" = 1 ]
    check "$what: one line on stderr: $(head -c 200 "$scratch/err")" one_line "$scratch/err"
    check "$what: left as it was, nothing beside it" \
      [ "$(cd "$d" && find . -printf '%p %y %m %l %s\n' | sort)" = "$before" ]
  fi
  chmod -R u+rwX "$d" 2>/dev/null || true
done

# Two runs at once on a large file (about 3 MB), ten times: they take turns.
# add with remove gives the user's file (add first) or add's (remove
# first); two adds give add's, both with status 0.
{
  sed -n '1,4p' "$scratch/user"
  for ((i = 0; i < 40000; i++)); do printf '\t\t\t\thack%05d --root --with --a --long --command\t    \\n\\\n' $i; done
  printf '\npointerHysteresis:\t10\n'
} >"$scratch/large"
cp "$scratch/large" "$scratch/large.added"
run add "$scratch/large.added" >/dev/null
mkdir "$scratch/race"
race_ok=0 adds_ok=0
for trial in 1 2 3 4 5 6 7 8 9 10; do
  f="$scratch/race/xscreensaver"
  cp "$scratch/large" "$f"
  run add "$f" >/dev/null 2>"$scratch/race.err1" & p1=$!
  run remove "$f" >/dev/null 2>"$scratch/race.err2" & p2=$!
  r1=0 r2=0; wait $p1 || r1=$?; wait $p2 || r2=$?
  if [ "$r1$r2" = 00 ] && { cmp -s "$f" "$scratch/large" || cmp -s "$f" "$scratch/large.added"; } &&
     [ -z "$(leftovers "$scratch/race" xscreensaver)" ]; then
    race_ok=$((race_ok + 1))
  else
    echo "trial $trial, add with remove: status $r1 $r2; $(cat "$scratch/race.err1" "$scratch/race.err2")" >&2
  fi
  cp "$scratch/large" "$f"
  run add "$f" >/dev/null 2>"$scratch/race.err1" & p1=$!
  run add "$f" >/dev/null 2>"$scratch/race.err2" & p2=$!
  r1=0 r2=0; wait $p1 || r1=$?; wait $p2 || r2=$?
  if [ "$r1$r2" = 00 ] && cmp -s "$f" "$scratch/large.added" && [ -z "$(leftovers "$scratch/race" xscreensaver)" ]; then
    adds_ok=$((adds_ok + 1))
  else
    echo "trial $trial, two adds: status $r1 $r2; $(cat "$scratch/race.err1" "$scratch/race.err2")" >&2
  fi
done
# A run ended by TERM at some moment of its edit: the file is the old one or
# the new one, and nothing is left beside it.
killed_ok=0
for delay in 0 0.02 0.04 0.06 0.08 0.1 0.12 0.15 0.2 0.3; do
  f="$scratch/race/xscreensaver"
  cp "$scratch/large" "$f"
  sh "$tool" add "$f" >/dev/null 2>&1 & p1=$!
  sleep "$delay"; kill -TERM $p1 2>/dev/null || true; wait $p1 2>/dev/null || true
  if { cmp -s "$f" "$scratch/large" || cmp -s "$f" "$scratch/large.added"; } &&
     [ -z "$(leftovers "$scratch/race" xscreensaver)" ]; then
    killed_ok=$((killed_ok + 1))
  else
    echo "TERM after $delay s: $(leftovers "$scratch/race" xscreensaver)" >&2
  fi
done
check "add ended by TERM: $killed_ok of 10 whole, nothing left" [ "$killed_ok" = 10 ]
check "add with remove at once on a large file: $race_ok of 10 whole" [ "$race_ok" = 10 ]
check "two adds at once on a large file: $adds_ok of 10 whole, both status 0" [ "$adds_ok" = 10 ]
finish
