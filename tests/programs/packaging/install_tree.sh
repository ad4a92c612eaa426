#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: exactly the hack, its link on the
# PATH, its xscreensaver description, the man page and the licence; the
# installed program starts from there and draws its test window.
# usage: install_tree.sh BUILD_DIR SOURCE_DIR VERSION (the project's)
source "$(dirname "$0")/lib.sh"
build=$1 src=$2 version=$3
prefix="$scratch/usr"

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }

expected="bin/marevia -> ../libexec/xscreensaver/marevia
bin/marevia-xscreensaver
libexec/xscreensaver/marevia
share/doc/marevia/changelog.gz
share/doc/marevia/copyright
share/man/man1/marevia-xscreensaver.1.gz
share/man/man6/marevia.6.gz
share/xscreensaver/config/marevia.xml"
actual=$(cd "$prefix" && find . \( -type f -printf '%P\n' \) -o \( -type l -printf '%P -> %l\n' \) | sort)
check "installed files" [ "$actual" = "$expected" ]
[ "$actual" = "$expected" ] || diff <(echo "$expected") <(echo "$actual") || true

hack="$prefix/libexec/xscreensaver/marevia"
check "hack is an executable ELF program" sh -c "[ -x '$hack' ] && file -b '$hack' | grep -q ELF"
check "data files are not executable" sh -c \
  "[ -z \"\$(find '$prefix/share' -type f -perm /111)\" ]"
check "no run path into the build tree" sh -c "! readelf -d '$hack' | grep -qE 'RPATH|RUNPATH'"
check "every shared library found" sh -c "! ldd '$hack' | grep -q 'not found'"
check "licence is the project's" cmp -s "$src/LICENSE" "$prefix/share/doc/marevia/copyright"

xml="$prefix/share/xscreensaver/config/marevia.xml"
check "description is well-formed XML" xmllint --noout "$xml"
check "description maps every control to an option" python3 "$(dirname "$0")/check_xml.py" "$xml"

for page in man6/marevia.6.gz man1/marevia-xscreensaver.1.gz; do
  name=$(basename "$page" | cut -d. -f1)
  check "$name's man page renders without warnings" sh -c \
    "zcat '$prefix/share/man/$page' | groff -t -man -Tutf8 -ww -z 2>'$scratch/groff.err' && [ ! -s '$scratch/groff.err' ]"
  cat "$scratch/groff.err" 2>/dev/null || true
  check "$name's man page has a whatis entry" sh -c "lexgrog '$prefix/share/man/$page' | grep -q '$name - '"
done
man="$prefix/share/man/man6/marevia.6.gz"
check "man page header names version $version" sh -c \
  "zcat '$man' | head -1 | grep -qF '\"Marevia 3D $version\"'"
# Every option the description passes is documented in the man page.
for opt in $(grep -o 'arg[a-z-]*="--[a-z-]*' "$xml" | sed 's/.*="//' | sort -u); do
  check "man page documents $opt" sh -c "zcat '$man' | grep -qF -- '\\-\\-${opt#--}'"
done

# The installed program, started by the name a user types, runs its test window.
set +e
MAREVIA_TEST_FRAMES=30 on_display timeout 120 "$prefix/bin/marevia" /t >"$scratch/run.log" 2>&1
rc=$?
set -e
cat "$scratch/run.log"
check "installed marevia /t ends cleanly after 30 frames (rc $rc)" [ "$rc" = 0 ]
finish
