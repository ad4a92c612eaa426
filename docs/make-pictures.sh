#!/usr/bin/env bash
# Makes the README's pictures with the project's own snapshot tool (Linux
# build): scripts/run or a `cmake --build --preset linux` first.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
snap="$root/build/linux/platform/linux/marevia-snapshot"
[ -x "$snap" ] || { echo "build the linux preset first ($snap is missing)" >&2; exit 1; }
shoot() { "$root/scripts/with-xvfb" "$snap" "$@"; }
shoot --time 24 --size 800x500 --out "$root/docs/scene.png"
shoot --time 8 --size 800x500 --out "$root/docs/scene-2.png"
# The caustic light setting: 1 (off) and 9 (brightest), side by side.
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
shoot --time 24 --size 400x250 --brightness 1 --out "$tmp/off.png"
shoot --time 24 --size 400x250 --brightness 9 --out "$tmp/bright.png"
convert "$tmp/off.png" "$tmp/bright.png" +append "$root/docs/caustics-1-and-9.png"
# One scene across two monitors under the real daemon: the screenshots the
# panorama tests leave (ctest --preset linux -R panorama), made small.
for layout in pair stacked; do
  shot="$root/build/linux/packaging/xscreensaver-panorama-$layout.png"
  if [ -f "$shot" ]; then convert "$shot" -quality 85 "$root/docs/panorama-$layout.jpg"; fi
done
echo "pictures in $root/docs"
