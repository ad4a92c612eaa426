#!/usr/bin/env bash
# scripts/deps by purpose: `--list run` and `--list test` print one package
# name a line and touch nothing (no apt, dpkg, id or sudo on the PATH);
# everything run needs, test has too; and run holds none of the Windows
# build's or the tests' tools.
# usage: deps_lists.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
src=$1

# A PATH with the shell's tools only: a --list that tried to install would fail.
mkdir -p "$scratch/bin"
for t in bash awk sed grep cat printf dirname mkdir; do
  ln -s "$(command -v $t)" "$scratch/bin/$t"
done
list() { env PATH="$scratch/bin" bash "$src/scripts/deps" --list "$1"; }
run=$(list run)
test=$(list test)
check "--list run prints packages" [ -n "$run" ]
check "--list test prints packages" [ -n "$test" ]
one_name_a_line() { ! grep -qvE '^[a-z0-9][a-z0-9+.-]+$' <<<"$1"; }
check "--list run: one package name a line" one_name_a_line "$run"
check "--list test: one package name a line" one_name_a_line "$test"
in_test() { [ -z "$(comm -23 <(sort -u <<<"$run") <(sort -u <<<"$test"))" ]; }
check "test has everything run has" in_test
lacks() { ! grep -qx "$1" <<<"$run"; }
for p in mingw-w64 wine64 wine clang nasm tesseract-ocr lintian xdotool imagemagick xscreensaver \
         libgtest-dev libbenchmark-dev; do
  check "run leaves out $p" lacks "$p"
done
for p in cmake build-essential libsdl2-dev libgtk-3-dev libjpeg-dev libpng-dev libgl1-mesa-dri; do
  check "run has $p" grep -qx "$p" <<<"$run"
done
bad=0
env PATH="$scratch/bin" bash "$src/scripts/deps" --list nothing >/dev/null 2>&1 || bad=$?
check "an unknown purpose is refused (status $bad)" [ "$bad" = 2 ]
finish
