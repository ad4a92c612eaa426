#!/usr/bin/env bash
# marevia-xscreensaver on copies of a small ~/.xscreensaver: add lists the
# hack first and picks it, leaving every other line as it was; remove takes
# it out again and leaves no selection pointing at another hack than the
# user's; a user without the file gets the system's list with the hack.
# usage: xscreensaver_list.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
src=$1
tool="$src/packaging/marevia-xscreensaver"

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
field() { sed -n "s/^$1:[[:space:]]*//p" "$2"; }
listed() { grep -cF "marevia --root" "$1" || true; }

# case: steps, then the mode, selection and number of hack lines after them
cases=(
  "add|one|0|1"
  "add add|one|0|1"
  "add remove|random|0|0"
  "add pick:3 remove|one|2|0"
  "add pick:2 remove|one|1|0"
  "remove|one|1|0"
)
for c in "${cases[@]}"; do
  IFS='|' read -r steps mode selected count <<<"$c"
  f="$scratch/case"
  cp "$scratch/user" "$f"
  for s in $steps; do
    case "$s" in
      pick:*) sed -i "s/^selected:.*/selected:\t${s#pick:}/" "$f" ;;
      *) bash "$tool" "$s" "$f" >/dev/null ;;
    esac
  done
  got="$(field mode "$f")|$(field selected "$f")|$(listed "$f")"
  check "$steps: mode, selected, listed = $got" [ "$got" = "$mode|$selected|$count" ]
  # Nothing else changes: without the mode, selection and the hack's line,
  # the file is the user's.
  strip() { grep -vE '^(mode|selected):|marevia --root' "$1"; }
  check "$steps: every other line kept" cmp -s <(strip "$scratch/user") <(strip "$f")
done

cp "$scratch/user" "$scratch/first"
bash "$tool" add "$scratch/first" >/dev/null
check "add puts the hack first" [ "$(grep -A1 '^programs:' "$scratch/first" | sed -n 2p)" = "$entry" ]

# Listed but switched off: add switches it on and picks its entry.
sed "s|^- GL: .*superquadrics.*|- GL: \"Marevia 3D\" marevia --root \\\\n\\\\|" "$scratch/user" >"$scratch/off"
bash "$tool" add "$scratch/off" >/dev/null
check "a switched-off entry is switched on" [ "$(grep -F 'marevia --root' "$scratch/off")" = "$entry" ]
check "and picked where it is (entry 2)" [ "$(field selected "$scratch/off")" = 2 ]

# No file: the system's list (a small stand-in) after the hack.
cat >"$scratch/system" <<'CONF'
*timeout:		0:10:00
*programs:								      \
				maze --root				    \n\
  GL: 				moebius --root				    \n\

*pointerHysteresis:	10
CONF
MAREVIA_XSCREENSAVER_DEFAULTS="$scratch/system" bash "$tool" add "$scratch/new" >/dev/null
check "without a file: the hack and the system's list" \
  [ "$(sed -n '/^programs:/,/^$/p' "$scratch/new" | grep -c '\\n')" = 3 ]
check "without a file: picked" [ "$(field mode "$scratch/new")|$(field selected "$scratch/new")" = "one|0" ]
check "without a file: nothing else of the system's" sh -c "! grep -q 'timeout' '$scratch/new'"

rc=0; bash "$tool" remove "$scratch/absent" >/dev/null || rc=$?
check "remove without a file: status 0, no file made" sh -c "[ '$rc' = 0 ] && [ ! -e '$scratch/absent' ]"
rc=0; bash "$tool" list "$scratch/user" >/dev/null 2>&1 || rc=$?
check "an unknown action: status 2" [ "$rc" = 2 ]
check "the user's file is never left half written" sh -c "! ls '$scratch'/*.marevia-new 2>/dev/null | grep -q ."
finish
