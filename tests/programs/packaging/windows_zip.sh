#!/usr/bin/env bash
# The Windows zip: one folder with "Marevia 3D.scr", the bilingual read-me and
# the licence; texts Notepad shows right; a 64-bit GUI program without debug
# information that imports only DLLs every Windows has.
# usage: windows_zip.sh BUILD_DIR VERSION LIST_RESOURCES.PY
source "$(dirname "$0")/lib.sh"
build=$1 version=$2 list_resources=$3

zip=$(make_package "$build" ZIP 'Marevia-3D-*-windows-x64.zip')
echo "package: $zip"
check "zip named for version $version" [ "$(basename "$zip")" = "Marevia-3D-$version-windows-x64.zip" ]
top=$(basename "$zip" .zip)
listing=$(unzip -Z1 "$zip" | grep -v '/$' | sort)
expected="$top/LEGGIMI-README.txt
$top/LICENSE.txt
$top/Marevia 3D.scr"
check "zip holds the saver, the read-me and the licence in one folder" [ "$listing" = "$expected" ]
[ "$listing" = "$expected" ] || echo "$listing"
unzip -q "$zip" -d "$scratch/x"
dir="$scratch/x/$top"

crlf_only() { [ "$(grep -c $'\r$' "$1")" = "$(wc -l <"$1")" ]; }
for t in LEGGIMI-README.txt LICENSE.txt; do
  f="$dir/$t"
  check "$t starts with the UTF-8 mark" sh -c "head -c 3 '$f' | od -An -tx1 | grep -q 'ef bb bf'"
  check "$t is valid UTF-8" sh -c "iconv -f UTF-8 -t UTF-8 '$f' >/dev/null"
  check "$t has CRLF line ends only" crlf_only "$f"
done
readme="$dir/LEGGIMI-README.txt"
# What the read-me must tell, in both languages, and the places the program
# really uses.
for phrase in 'Installazione' 'tasto destro' '"Installa"' 'Disinstallazione' \
              'Install' 'right-click' 'Uninstall' 'C:\Windows\System32' \
              'HKEY_CURRENT_USER\Software\Quillon Software\Screensavers\Marevia' \
              'C:\marevia_log.html' '"Marevia 3D.scr"'; do
  check "read-me mentions $phrase" grep -qF -- "$phrase" "$readme"
done
check "licence text is the project's" sh -c \
  "tail -c +4 '$dir/LICENSE.txt' | tr -d '\\r' | cmp -s - '$(dirname "$0")/../../../LICENSE'"

scr="$dir/Marevia 3D.scr"
objdump=x86_64-w64-mingw32-objdump
check "64-bit Windows program" sh -c "$objdump -f '$scr' | grep -q 'file format pei-x86-64'"
check "GUI subsystem" sh -c "$objdump -p '$scr' | grep -q 'Subsystem.*Windows GUI'"
# What File Properties shows comes from the same version.
python3 "$list_resources" "$scr" >"$scratch/resources" 2>&1 || cat "$scratch/resources"
for line in "file $version.0 product $version.0" "FileVersion: $version" "ProductVersion: $version" \
            "version=\"$version.0\""; do
  check "the saver's resources say $line" grep -qF -- "$line" "$scratch/resources"
done
check "no debug information" sh -c "! $objdump -h '$scr' | grep -q '\\.debug_'"
# Only DLLs that come with Windows itself: no runtime DLL to ship beside it.
system_dlls=" kernel32.dll user32.dll gdi32.dll advapi32.dll comctl32.dll comdlg32.dll winmm.dll
  shell32.dll shlwapi.dll ole32.dll oleaut32.dll msvcrt.dll dsound.dll version.dll uxtheme.dll "
for dll in $($objdump -p "$scr" | sed -n 's/.*DLL Name: //p' | tr 'A-Z' 'a-z'); do
  check "imports $dll, part of Windows" sh -c "echo '$system_dlls' | grep -q ' $dll'"
done
finish
