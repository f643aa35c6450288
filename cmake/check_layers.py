#!/usr/bin/env python3
"""The layers' check on what the compiler resolved, run once the module's
libraries are built.

The include check (cmake/CheckIncludes.cmake) reads the text of the include
lines; this one reads the headers each object was really compiled from, as
the compiler listed them for the build (Ninja's deps log, build/.ninja_deps;
with another generator, the objects' ".d" files), however the include was
spelled (a relative path, a comment or a line splice inside the directive,
a digraph, #import, a header reached through another file). It fails when:
- an object of an area's domain (the library quadrel_<area>: the area's
  folder but windows/) depends on a header under any "<area>/windows/" or
  under tablewindows/, the base every area's windows share;
- an object of an area's windows (quadrel_<area>_windows) depends on a
  header of another area's windows;
- an object of the framework or of platform/ depends on a header of an area.
Each offender is named with the object's source and the header.

Usage: check_layers.py <checkout> <build folder> <area>[,<area>...]
"""
import glob
import os
import re
import struct
import sys


def ninja_deps(path):
    """{output: [inputs]} from Ninja's deps log (read only: the build that
    runs this check keeps appending to it). A record cut short at the end
    is left out."""
    with open(path, "rb") as f:
        data = f.read()
    header = b"# ninjadeps\n"
    if not data.startswith(header):
        return {}
    version = struct.unpack_from("<i", data, len(header))[0]
    i = len(header) + 4
    names, deps = [], {}
    while i + 4 <= len(data):
        (size,) = struct.unpack_from("<I", data, i)
        is_deps = bool(size & 0x80000000)
        size &= 0x7FFFFFFF
        i += 4
        if i + size > len(data):
            break
        record = data[i:i + size]
        i += size
        if is_deps:
            head = 12 if version >= 4 else 8
            out = struct.unpack_from("<i", record, 0)[0]
            ins = struct.unpack_from("<%di" % ((size - head) // 4), record, head)
            if out < len(names) and all(x < len(names) for x in ins):
                deps[names[out]] = [names[x] for x in ins]
        else:
            names.append(record[:-4].rstrip(b"\0").decode("utf-8", errors="replace"))
    return deps


_D_TARGET = re.compile(r"^(?:[^:\\]|\\.)+:\s*", re.DOTALL)


def dot_d_deps(build):
    """{object: [inputs]} from the objects' ".d" files (Makefile generators)."""
    out = {}
    for d in glob.glob(os.path.join(build, "**", "*.o.d"), recursive=True):
        with open(d, encoding="utf-8", errors="replace") as f:
            text = f.read().replace("\\\n", " ")
        m = _D_TARGET.match(text)
        if not m:
            continue
        body = text[m.end():].split("\n\n")[0].split("\n")[0]
        out[os.path.relpath(d[:-2], build)] = [p.replace("\\ ", " ") for p in re.split(r"(?<!\\)\s+", body) if p]
    return out


def check(root, build, areas):
    root = os.path.realpath(root)
    build = os.path.realpath(build)
    log = os.path.join(build, ".ninja_deps")
    deps = ninja_deps(log) if os.path.exists(log) else dot_d_deps(build)
    seen = {}

    def place(p):
        """A header's place in the checkout ("schedule/windows/X.h"), or None."""
        if p not in seen:
            full = os.path.realpath(p if os.path.isabs(p) else os.path.join(build, p))
            seen[p] = os.path.relpath(full, root).replace(os.sep, "/") if full.startswith(root + os.sep) else None
        return seen[p]

    area_of_window = re.compile(r"^(%s)/windows/" % "|".join(map(re.escape, areas)))
    target = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/")
    bad = set()
    for obj, inputs in deps.items():
        m = target.search(obj.replace(os.sep, "/"))
        if not m:
            continue
        lib = m.group(1)
        if lib.startswith("quadrel_") and lib[len("quadrel_"):] in areas:
            kind, area = "domain", lib[len("quadrel_"):]
        elif lib.startswith("quadrel_") and lib.endswith("_windows") and lib[len("quadrel_"):-len("_windows")] in areas:
            kind, area = "windows", lib[len("quadrel_"):-len("_windows")]
        elif lib == "quadrel_framework" or lib.startswith("quadrel_platform_"):
            kind, area = "below", None
        else:
            continue
        source = place(inputs[0]) if inputs else None
        if source is None or "_autogen/" in obj:
            source = obj
        for p in inputs[1:]:
            rel = place(p)
            if rel is None or rel.startswith("build"):
                continue
            w = area_of_window.match(rel)
            if kind == "domain" and (w or rel.startswith("tablewindows/")):
                bad.add(f"{source}: {rel}: a window header in the domain of {area}")
            elif kind == "windows" and w and w.group(1) != area:
                bad.add(f"{source}: {rel}: another area's window header in the windows of {area}")
            elif kind == "below" and re.match(r"^(%s|tablewindows|module)/" % "|".join(map(re.escape, areas)), rel):
                bad.add(f"{source}: {rel}: a header of an area below the areas ({lib})")
    return sorted(bad)


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    bad = check(argv[1], argv[2], argv[3].split(","))
    if bad:
        print("Headers the compiler read against the layers (the domain stands below every window, and a "
              "window opens another area's windows through the window table):\n  " + "\n  ".join(bad),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
