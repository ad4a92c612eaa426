#!/usr/bin/env bash
# The resources of "Marevia 3D.scr" as Explorer and the loader find them:
# dialogs, strings, the icon group and the version tagged Italian (0x410),
# the assets and the manifest without a language; icon 101 at 256 (PNG),
# 48, 32 and 16 pixels; File Properties' details in the project's version;
# a well-formed manifest that declares DPI awareness and the supported
# Windows versions.
# usage: scr_resources.sh SCR VERSION
set -uo pipefail
scr=$1 version=$2
listing=$(python3 "$(dirname "$0")/list_resources.py" "$scr") || { echo "FAIL: cannot list $scr"; exit 1; }
status=0
fail() { echo "FAIL: $*"; status=1; }
has() { grep -qxF -- "$1" <<<"$listing" || fail "missing: $1"; }
has_re() { grep -qxE -- "$1" <<<"$listing" || fail "missing: $1"; }

# Every resource but the assets, with its language (sizes vary).
summary=$(grep -vE '^(DDS|  )' <<<"$listing" | awk '{ print $1, $2, $3 }')
expected="ICON 1 0410
ICON 2 0410
ICON 3 0410
ICON 4 0410
DIALOG 106 0410
DIALOG 200 0410
DIALOG 201 0410
DIALOG 2214 0410
STRING 63 0410
STRING 132 0410
STRING 133 0410
STRING 138 0410
STRING 139 0410
STRING 140 0410
GROUP_ICON 101 0410
VERSION 1 0410
MANIFEST 1 0000"
[ "$summary" = "$expected" ] || fail "resources and languages:
$summary"
ids=$(grep '^DDS' <<<"$listing" | awk '$3 != "0000" { print $2 }')
[ -z "$ids" ] || fail "assets with a language: $ids"

has_re '  image 1: 256x256 32 bits PNG [0-9]+ bytes'
has_re '  image 2: 48x48 32 bits DIB [0-9]+ bytes'
has_re '  image 3: 32x32 32 bits DIB [0-9]+ bytes'
has_re '  image 4: 16x16 32 bits DIB [0-9]+ bytes'

has "  file $version.0 product $version.0"
while IFS='|' read -r key value; do
  has "  041004E4 $key: $value"
done <<EOT
CompanyName|Quillon Software
FileDescription|Marevia 3D Screensaver
FileVersion|$version
ProductName|Marevia 3D
ProductVersion|$version
OriginalFilename|Marevia 3D.scr
LegalCopyright|Copyright © $(sed -n 's/^Copyright (c) \([0-9]*\) .*/\1/p' "$(dirname "$0")/../../../LICENSE" | head -1) gli autori di Marevia 3D
EOT
has "  VarFileInfo Translation: 0410/1252"

manifest=$(sed -n 's/^  | //p' <<<"$listing")
xmllint --noout - <<<"$manifest" || fail "the manifest is not well-formed XML"
for text in "version=\"$version.0\"" 'Microsoft.Windows.Common-Controls' '>true/pm</dpiAware>' \
            '>PerMonitorV2, PerMonitor</dpiAwareness>' 'level="asInvoker"' \
            '{e2011457-1546-43c5-a5fe-008deee3d3f0}' '{35138b9a-5d96-4fbd-8e2d-a2440225f93a}' \
            '{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}' '{1f676c76-80e1-4239-95bb-83d0f6d0da78}' \
            '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'; do
  grep -qF -- "$text" <<<"$manifest" || fail "the manifest lacks $text"
done
[ $status = 0 ] && echo "resources of $scr as expected"
exit $status
