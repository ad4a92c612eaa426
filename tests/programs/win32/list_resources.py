#!/usr/bin/env python3
"""Lists the resources of a PE file as Explorer and the loader find them.

usage: list_resources.py FILE

One line per resource: type, name, language (hex), size. An icon group adds
its images (width x height, bits, PNG or DIB), a version resource its fixed
version and every string of every translation, a manifest its text. Reads
the file's bytes only: no Windows needed.
"""
import struct
import sys

TYPES = {1: "CURSOR", 2: "BITMAP", 3: "ICON", 4: "MENU", 5: "DIALOG", 6: "STRING",
         9: "ACCELERATOR", 10: "RCDATA", 12: "GROUP_CURSOR", 14: "GROUP_ICON",
         16: "VERSION", 24: "MANIFEST"}


class BadFile(Exception):
    pass


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def rsrc_section(data):
    if data[:2] != b"MZ":
        raise BadFile("not an MZ executable")
    pe = u32(data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise BadFile("no PE header")
    sections, opt_size = u16(data, pe + 6), u16(data, pe + 20)
    opt = pe + 24
    magic = u16(data, opt)
    dirs = opt + (112 if magic == 0x20B else 96)
    rva, size = struct.unpack_from("<II", data, dirs + 2 * 8)
    if not size:
        return None, 0, 0
    table = opt + opt_size
    for i in range(sections):
        s = table + 40 * i
        vsize, vaddr, raw_size, raw_ptr = struct.unpack_from("<IIII", data, s + 8)
        if vaddr <= rva < vaddr + max(vsize, raw_size):
            return data, raw_ptr + (rva - vaddr), vaddr - raw_ptr
    raise BadFile("resource directory outside every section")


def walk(data, base, offset, depth, path, out):
    named, ids = u16(data, offset + 12), u16(data, offset + 14)
    for i in range(named + ids):
        e = offset + 16 + 8 * i
        name, value = struct.unpack_from("<II", data, e)
        if name & 0x80000000:
            p = base + (name & 0x7FFFFFFF)
            n = u16(data, p)
            key = data[p + 2:p + 2 + 2 * n].decode("utf-16-le")
        else:
            key = name
        if value & 0x80000000:
            walk(data, base, base + (value & 0x7FFFFFFF), depth + 1, path + [key], out)
        else:
            rva, size = struct.unpack_from("<II", data, base + value)
            out.append((path + [key], rva, size))


def version_strings(blob):
    """(fixed version text, [(translation, key, value)]) of a VS_VERSIONINFO."""
    def node(o):
        length, value_len, kind = u16(blob, o), u16(blob, o + 2), u16(blob, o + 4)
        end = o + length
        k = o + 6
        key_end = k
        while u16(blob, key_end):
            key_end += 2
        key = blob[k:key_end].decode("utf-16-le")
        v = (key_end + 2 + 3) & ~3
        value_bytes = value_len * 2 if kind == 1 else value_len
        children = (v + value_bytes + 3) & ~3
        return key, blob[v:v + value_bytes], children, end, kind

    key, value, child, end, _ = node(0)
    if key != "VS_VERSION_INFO" or len(value) < 52 or u32(value, 0) != 0xFEEF04BD:
        raise BadFile("malformed version resource")
    ms, ls, pms, pls = struct.unpack_from("<IIII", value, 8)
    fixed = "file %d.%d.%d.%d product %d.%d.%d.%d" % (
        ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF, pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF)
    strings = []
    while child < end:
        k, _, c, e, _ = node(child)
        if k == "StringFileInfo":
            while c < e:
                table, _, s, se, _ = node(c)
                while s < se:
                    name, text, _, next_s, _ = node(s)
                    strings.append((table, name, text.decode("utf-16-le").rstrip("\0")))
                    s = (next_s + 3) & ~3
                c = (se + 3) & ~3
        elif k == "VarFileInfo":
            while c < e:
                name, text, _, ve, _ = node(c)
                pairs = ["%04x/%d" % struct.unpack_from("<HH", text, i) for i in range(0, len(text), 4)]
                strings.append(("VarFileInfo", name, " ".join(pairs)))
                c = (ve + 3) & ~3
        child = (e + 3) & ~3
    return fixed, strings


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    data, start, delta = rsrc_section(data)
    if data is None:
        return
    entries = []
    walk(data, start, start, 0, [], entries)
    by_key = {}
    for (rtype, name, lang), rva, size in entries:
        by_key[(rtype, name)] = data[rva - delta:rva - delta + size]
    for (rtype, name, lang), rva, size in entries:
        blob = data[rva - delta:rva - delta + size]
        tname = TYPES.get(rtype, rtype)
        print("%s %s %04x %d" % (tname, name, lang, size))
        if rtype == 14:
            for i in range(u16(blob, 4)):
                w, h, _, _, _, bits, nbytes, icon_id = struct.unpack_from("<BBBBHHIH", blob, 6 + 14 * i)
                image = by_key.get((3, icon_id), b"")
                kind = "PNG" if image[:8] == b"\x89PNG\r\n\x1a\n" else "DIB"
                print("  image %d: %dx%d %d bits %s %d bytes" % (icon_id, w or 256, h or 256, bits, kind, nbytes))
        elif rtype == 16:
            fixed, strings = version_strings(blob)
            print("  " + fixed)
            for table, key, value in strings:
                print("  %s %s: %s" % (table, key, value))
        elif rtype == 24:
            for line in blob.decode("utf-8").splitlines():
                if line.strip():
                    print("  | " + line.rstrip())


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[2])
    try:
        main(sys.argv[1])
    except (BadFile, struct.error, UnicodeDecodeError) as e:
        sys.exit("%s: %s" % (sys.argv[1], e))
    except OSError as e:
        sys.exit(str(e))
