#!/usr/bin/env python3
"""The hack's xscreensaver description: right name, started with --root, and
every control mapped to an option the hack takes, within that option's range."""
import re
import sys
import xml.etree.ElementTree as ET

# option: (lowest, highest, the hack's default) as the hack's options define them
NUMBERS = {
    "--speed": (1, 9, 5),
    "--brightness": (1, 9, 3),
    "--volume": (0, 100, 100),
    "--balance": (0, 100, 49),
    "--delay": (0, 100000, 10000),
}
FLAGS = {"--mute", "--fps"}

root = ET.parse(sys.argv[1]).getroot()
errors = []
if root.tag != "screensaver" or root.get("name") != "marevia":
    errors.append("root element must be <screensaver name=\"marevia\">")
if root.get("gl") != "yes":
    errors.append("an OpenGL hack needs gl=\"yes\"")
if [c.get("arg") for c in root.iter("command")] != ["--root"]:
    errors.append("the command must be --root")

seen_numbers, seen_flags = set(), set()
for n in root.iter("number"):
    arg = n.get("arg", "")
    opt = arg.split(" ")[0]
    if opt not in NUMBERS or arg != opt + " %":
        errors.append(f"slider {n.get('id')}: unknown argument {arg!r}")
        continue
    lo, hi, default = NUMBERS[opt]
    got = tuple(int(n.get(k)) for k in ("low", "high", "default"))
    if got != (lo, hi, default):
        errors.append(f"slider {opt}: low/high/default {got}, want {(lo, hi, default)}")
    if (opt == "--delay") != (n.get("convert") == "invert"):
        errors.append(f"slider {opt}: only the frame-rate slider is inverted")
    seen_numbers.add(opt)
for b in root.iter("boolean"):
    args = [b.get(k) for k in ("arg-set", "arg-unset") if b.get(k)]
    if len(args) != 1 or args[0] not in FLAGS:
        errors.append(f"switch {b.get('id')}: arguments {args}")
    seen_flags.update(args)
for opt in sorted(set(NUMBERS) - seen_numbers):
    errors.append(f"no slider for {opt}")
for opt in sorted(FLAGS - seen_flags):
    errors.append(f"no switch for {opt}")
description = (root.findtext("_description") or "").strip()
if not description:
    errors.append("no description")
# As the stock descriptions end: who and the year (the preview frame shows it).
if not re.search(r"^Written by [^;\n]+; \d{4}\.$", description, re.M):
    errors.append("the description ends without \"Written by ...; YEAR.\"")
if root.find("xscreensaver-updater") is None:
    errors.append("no <xscreensaver-updater/>, which the stock descriptions have")
# The lowest volume is 30 dB down, not silence: its label must not say silent.
for n in root.iter("number"):
    low = (n.get("_low-label") or "").lower()
    if n.get("arg", "").startswith("--volume") and ("silen" in low or "off" in low or "mute" in low):
        errors.append(f"volume slider: low end labelled {n.get('_low-label')!r}, but it is 30 dB down")

for e in errors:
    print("marevia.xml:", e)
sys.exit(1 if errors else 0)
