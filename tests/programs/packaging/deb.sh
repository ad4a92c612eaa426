#!/usr/bin/env bash
# The .deb: its fields, its files, its dependencies (the shared libraries the
# program links, nothing else); installed with dpkg into a throw-away root,
# where the program runs its test window, and removed again without leftovers.
# usage: deb.sh BUILD_DIR VERSION (the project's)
source "$(dirname "$0")/lib.sh"
build=$1 version=$2

deb=$(make_package "$build" DEB 'marevia_*.deb')
echo "package: $deb"
arch=$(dpkg --print-architecture)
field() { dpkg-deb -f "$deb" "$1"; }

check "package name" [ "$(field Package)" = marevia ]
check "version $version, the project's" [ "$(field Version)" = "$version" ]
check "architecture $arch" [ "$(field Architecture)" = "$arch" ]
check "file name is name_version_arch" [ "$(basename "$deb")" = "marevia_$(field Version)_$arch.deb" ]
for f in Version Maintainer Section Priority Description Installed-Size; do
  check "field $f" [ -n "$(field $f)" ]
done
# The changelog names the version the package carries.
mkdir -p "$scratch/x"
dpkg-deb -x "$deb" "$scratch/x"
changelog_version=$(zcat "$scratch/x/usr/share/doc/marevia/changelog.gz" | dpkg-parsechangelog -l - -S Version)
check "changelog version $changelog_version is the package's" [ "$changelog_version" = "$(field Version)" ]
check "no maintainer scripts" sh -c "! dpkg-deb -I '$deb' | grep -qE ' (pre|post)(inst|rm) '"
check "md5sums" sh -c "dpkg-deb -I '$deb' | grep -q ' md5sums'"

# Debian's own package checker: no errors, no warnings.
if command -v lintian >/dev/null; then
  lint=0
  lintian --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 || lint=$?
  check "lintian finds nothing" [ "$lint" = 0 ]
  grep -E '^[EW]:' "$scratch/lintian.log" || true
else
  fail "lintian is not installed (scripts/deps installs it)"
fi

# Files: exactly these, owned by root, with the usual modes.
dpkg-deb -c "$deb" >"$scratch/contents"
expected="-rw-r--r-- ./usr/share/doc/marevia/changelog.gz
-rw-r--r-- ./usr/share/doc/marevia/copyright
-rw-r--r-- ./usr/share/man/man6/marevia.6.gz
-rw-r--r-- ./usr/share/man/man1/marevia-xscreensaver.1.gz
-rwxr-xr-x ./usr/bin/marevia-xscreensaver
-rw-r--r-- ./usr/share/xscreensaver/config/marevia.xml
-rwxr-xr-x ./usr/libexec/xscreensaver/marevia
lrwxrwxrwx ./usr/bin/marevia -> ../libexec/xscreensaver/marevia"
actual=$(awk '$1 !~ /^d/ { $2 = $3 = $4 = $5 = ""; print }' "$scratch/contents" | tr -s ' ' | sort)
check "package files" [ "$actual" = "$(sort <<<"$expected")" ]
[ "$actual" = "$(sort <<<"$expected")" ] || { cat "$scratch/contents"; diff <(sort <<<"$expected") <(echo "$actual") || true; }
check "everything owned by root" sh -c "! awk '{print \$2}' '$scratch/contents' | grep -qv '^root/root$'"
check "directories are 0755" sh -c "! awk '\$1 ~ /^d/ && \$1 != \"drwxr-xr-x\"' '$scratch/contents' | grep -q ."

# dpkg -i into a throw-away root with its own empty database.
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
force="--force-depends"
[ "$(id -u)" = 0 ] || force+=",not-root"
check "dpkg -i into a throw-away root" sh -c \
  "dpkg --root='$root' $force --log=/dev/null -i '$deb' >'$scratch/dpkg.log' 2>&1 || { cat '$scratch/dpkg.log'; false; }"
check "dpkg records it installed" sh -c \
  "dpkg --root='$root' -s marevia 2>/dev/null | grep -q '^Status: install ok installed'"

# The program as installed there, once, recording every library it loads
# (linked or opened at run time).
set +e
MAREVIA_TEST_FRAMES=30 on_display timeout 120 env LD_DEBUG=files LD_DEBUG_OUTPUT="$scratch/ld" \
  "$root/usr/bin/marevia" /t >"$scratch/run.log" 2>&1
rc=$?
set -e
cat "$scratch/run.log"
check "installed marevia /t ends cleanly after 30 frames (rc $rc)" [ "$rc" = 0 ]

# Dependencies: the packages of the libraries the program links, plus those of
# libraries it opens at run time; no development package, nothing else; and
# on a machine with nothing installed they bring every library it loaded.
owner() {  # the package that owns a library file, trying the merged-/usr twins
  local p=$1 q
  for q in "$p" "$(realpath "$p")" "${p#/usr}" "/usr$p"; do
    dpkg -S "$q" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
  done
  return 1
}
hack="$root/usr/libexec/xscreensaver/marevia"
linked=""
for lib in $(readelf -d "$hack" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
  path=$(ldd "$hack" | awk -v l="$lib" '$1 == l { print $3 }')
  pkg=$(owner "$path") || { fail "no package owns $lib ($path)"; continue; }
  linked+="$pkg"$'\n'
done
linked=$(sort -u <<<"$linked" | sed '/^$/d')
loaded=""
for path in $(cat "$scratch"/ld.* 2>/dev/null | sed -n 's/.*calling init: //p' | sort -u); do
  case "$path" in "$root"/*) continue ;; esac
  pkg=$(owner "$path") || { fail "no package owns loaded library $path"; continue; }
  loaded+="$pkg"$'\n'
done
loaded=$(sort -u <<<"$loaded" | sed '/^$/d')
depends=$(field Depends | tr ',' '\n' | sed 's/([^)]*)//g; s/|.*//; s/ //g' | sed '/^$/d' | sort -u)
echo "Depends: $(field Depends)"
check "every linked library's package is a dependency" \
  test -z "$(comm -23 <(echo "$linked") <(echo "$depends"))"
comm -23 <(echo "$linked") <(echo "$depends") | sed 's/^/  missing: /'
check "every dependency is a library the program loads" \
  test -z "$(comm -13 <(echo "$loaded") <(echo "$depends"))"
comm -13 <(echo "$loaded") <(echo "$depends") | sed 's/^/  not loaded: /'
no_dev() { ! grep -q -- '-dev$' <<<"$depends"; }
check "no development packages" no_dev
check "nothing but Suggests besides" sh -c "! dpkg-deb -I '$deb' | grep -qE '^ (Recommends|Pre-Depends):'"

# apt, on a system with nothing installed, resolves the package from the
# archive (needs the package lists of `apt-get update`).
if compgen -G "/var/lib/apt/lists/*Packages*" >/dev/null; then
  : >"$scratch/empty-status"
  apt-get -s -o Dir::State::status="$scratch/empty-status" install "$deb" >"$scratch/apt.log" 2>&1 || true
  check "apt installs it on an empty system" grep -q '^Inst marevia ' "$scratch/apt.log"
  grep -q '^Inst marevia ' "$scratch/apt.log" || tail -n 20 "$scratch/apt.log"
  closure=$(sed -n 's/^Inst \([^ :]*\).*/\1/p' "$scratch/apt.log" | sort -u)
  check "a clean machine gets every library the program loaded" \
    test -z "$(comm -23 <(echo "$loaded") <(echo "$closure"))"
  comm -23 <(echo "$loaded") <(echo "$closure") | sed 's/^/  not brought: /'
else
  echo "note: no apt package lists; resolution on a clean machine not checked"
fi

check "dpkg -r removes it" sh -c \
  "dpkg --root='$root' $force --log=/dev/null -r marevia >>'$scratch/dpkg.log' 2>&1"
left=$(find "$root/usr" ! -type d 2>/dev/null || true)
check "nothing left after removal" [ -z "$left" ]
finish
