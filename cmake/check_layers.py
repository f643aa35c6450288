#!/usr/bin/env python3
"""The layers' check on what the compiler resolved: run on each object of the
module's own targets as soon as the compiler has written it (the targets'
compiler launcher, `--compile`), and over a whole build folder.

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
- an object of the module's own code (any source of platform/, framework/,
  contracts/, the areas, tablewindows/, module/, host/ or tools/) depends on
  a header under schema/, cmake/, tests/ or bench/;
- an object other than the journal's door and the numbering beside it
  (WRITER_INSIDE) depends on the registration writer's header: every journal
  write goes through ledger::ScritturaRegistrazioni.
An object is placed by its source's folder, not by the library that builds
it: a domain source listed in a window library is still a domain object
(a generated source, moc's, is placed by its library).

Then it reads the symbols each object references (nm), and fails when:
- an object of a window (<area>/windows/, tablewindows/) or of the
  composition root (module/) references one of the database layer's
  statement entry points (a Query made or given its text, a statement
  executed, kept or run as a script): a window reaches the archive through
  its domain's services, however the statement's text was put together;
- an object other than WRITER_INSIDE references the registration writer
  (ledger::TScriviDBRegistrazione: its functions, its type's vtable or
  typeinfo), however its header was reached;
- an object of the module's own code holds a weak undefined reference to a
  C++ function: a weak declaration links to whatever a later library
  defines (a domain calling a window's function behind the layers).
Each offender is named with the object's source and the header or symbol.

Usage: check_layers.py <checkout> <build folder> <area>[,<area>...]
       check_layers.py --compile <checkout> <area>[,<area>...] -- <compile command...>
         (from the build folder, as the compiler's launcher)
"""
import os
import re
import struct
import subprocess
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


def read_dot_d(path):
    """[inputs] of one compiler's ".d" file (its first rule), or None."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read().replace("\\\n", " ")
    m = _D_TARGET.match(text)
    if not m:
        return None
    body = text[m.end():].split("\n\n")[0].split("\n")[0]
    return [p.replace("\\ ", " ") for p in re.split(r"(?<!\\)\s+", body) if p]


def dot_d_deps(build):
    """{object: [inputs]} from the objects' ".d" files (Makefile generators)."""
    import glob  # the whole build's check only: each compile's check starts without it
    out = {}
    for d in glob.glob(os.path.join(build, "**", "*.o.d"), recursive=True):
        inputs = read_dot_d(d)
        if inputs is not None:
            out[os.path.relpath(d[:-2], build)] = inputs
    return out

# The registration writer is the inside of the journal's door: only these
# sources (and the writer's own moc, made in the ledger's library) reach it.
WRITER_HEADER = "ledger/TScriviDBRegistrazione.h"
WRITER_INSIDE = {"ledger/TScriviDBRegistrazione.cpp", "ledger/ScritturaRegistrazioni.cpp",
                 "ledger/AssegnazioneProtocollo.cpp"}
WRITER_SYMBOL = re.compile(r"\bledger::TScriviDBRegistrazione\b")


def writer_inside(source, lib):
    """Whether an object (its source, None when generated) may reach the writer."""
    return source in WRITER_INSIDE if source is not None else lib == "quadrel_ledger"


# What is not the module's own code: a production object reads none of it.
OUTSIDE_PRODUCTION = re.compile(r"^(schema|cmake|tests|bench)/")


def classify(source, lib, areas):
    """(kind, area) of an object: "domain", "windows", "below" (framework,
    platform/, contracts/), "root" (module/), "program" (host/, tools/), or
    (None, None) for what is not the module's code. Placed by the source's
    folder; a generated source (None) by its library."""
    if source is not None:
        parts = source.split("/")
        top = parts[0]
        if top in areas:
            return ("windows", top) if len(parts) > 2 and parts[1] == "windows" else ("domain", top)
        if top == "tablewindows":
            return "windows", None
        if top in ("framework", "platform", "contracts"):
            return "below", None
        if top == "module":
            return "root", None
        if top in ("host", "tools"):
            return "program", None
        return None, None
    if lib.startswith("quadrel_") and lib[len("quadrel_"):] in areas:
        return "domain", lib[len("quadrel_"):]
    if lib.startswith("quadrel_") and lib.endswith("_windows") and lib[len("quadrel_"):-len("_windows")] in areas:
        return "windows", lib[len("quadrel_"):-len("_windows")]
    if lib == "quadrel_framework" or lib.startswith("quadrel_platform_") or lib == "quadrel_contracts":
        return "below", None
    if lib in ("quadrel_module", "quadrel_functions", "Quadrel"):
        return "root", None
    if lib in ("quadrel", "quadrel-mkdb", "quadrel-documenti"):
        return "program", None
    return None, None


# The database layer's statement entry points, as nm -C names them.
STATEMENT = re.compile(r"^db::(Query::Query\(|Query::setSql\(|Database::execute\(|Database::keptStatement\("
                       r"|runScript\(|QueryPreparate::)")


def undefined(objs):
    """{object: [(weak, name)]} of the symbols the objects reference, C++
    names demangled (one nm for many objects)."""
    run = subprocess.run(["nm", "-u", "-C", "-A"] + objs, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True)
    out = {o: [] for o in objs}
    row = re.compile(r"^(.*?\.o):\s+([Uwv])\s+(.*)$")
    for line in run.stdout.splitlines():
        m = row.match(line)
        if m and m.group(1) in out:
            out[m.group(1)].append((m.group(2) != "U", m.group(3)))
    return out


def symbol_offences(rel, kind, inside, syms):
    """The symbols' rules over one object: [offence] for its source `rel`."""
    bad = []
    for weak, name in syms:
        if kind in ("windows", "root") and not weak and STATEMENT.match(name):
            bad.append(f"{rel}: {name}: a statement run by a window or the composition root "
                       f"(it calls its domain's services)")
        if not inside and WRITER_SYMBOL.search(name):
            bad.append(f"{rel}: {name}: the registration writer reached past its door "
                       f"(ledger::ScritturaRegistrazioni)")
        # A C++ name demangles to one with its arguments; the C runtime's own
        # weak references (threads) stay plain.
        if weak and "(" in name:
            bad.append(f"{rel}: {name}: a weak reference, bound to whatever a later library defines")
    return bad


_OBJECT = re.compile(r"(?:^|/)CMakeFiles/([^/]+)\.dir/(.*)\.o$")


def place_object(root, build, obj):
    """(lib, rel, generated) of an object of the build, or None when it is
    no object of a target of the top folder."""
    m = _OBJECT.search(os.path.relpath(obj, build).replace(os.sep, "/"))
    if not m:
        return None
    lib, rel = m.group(1), m.group(2)
    generated = "_autogen/" in rel or not os.path.exists(os.path.join(root, rel))
    return lib, rel, generated


def check_symbols(root, build, areas):
    """The symbols' rules over every object of the module's code."""
    import concurrent.futures  # the whole build's check only
    import glob
    root = os.path.realpath(root)
    build = os.path.realpath(build)
    objects = []
    # The module's targets are all made by the top folder's list (a test's
    # scratch tree under the build folder is no part of it).
    for obj in glob.glob(os.path.join(build, "CMakeFiles", "*.dir", "**", "*.o"), recursive=True):
        placed = place_object(root, build, obj)
        if not placed:
            continue
        lib, rel, generated = placed
        kind, _ = classify(None if generated else rel, lib, areas)
        if kind is not None:
            objects.append((obj, rel, kind, writer_inside(None if generated else rel, lib)))
    bad = set()
    chunks = [objects[i:i + 64] for i in range(0, len(objects), 64)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for chunk, syms in zip(chunks, pool.map(lambda c: undefined([o for o, _, _, _ in c]), chunks)):
            for obj, rel, kind, inside in chunk:
                bad.update(symbol_offences(rel, kind, inside, syms[obj]))
    return sorted(bad)


class Places:
    """A header's place in the checkout ("schedule/windows/X.h"), or None."""
    def __init__(self, root, build):
        self.root, self.build, self.seen = root, build, {}

    def __call__(self, p):
        if p not in self.seen:
            full = os.path.realpath(p if os.path.isabs(p) else os.path.join(self.build, p))
            self.seen[p] = (os.path.relpath(full, self.root).replace(os.sep, "/")
                            if full.startswith(self.root + os.sep) else None)
        return self.seen[p]


def header_offences(obj, lib, inputs, place, areas):
    """The headers' rules over one object (its path in the build, its
    library, the inputs the compiler listed: the source first)."""
    source = place(inputs[0]) if inputs else None
    generated = source is None or "_autogen/" in obj
    if generated:
        source = obj
    kind, area = classify(source if not generated else None, lib, areas)
    if kind is None:
        return []
    area_of_window = re.compile(r"^(%s)/windows/" % "|".join(map(re.escape, areas)))
    areas_alt = "|".join(map(re.escape, areas))
    bad = []
    for p in inputs[1:]:
        rel = place(p)
        if rel is None or rel.startswith("build"):
            continue
        w = area_of_window.match(rel)
        if rel == WRITER_HEADER and not writer_inside(None if generated else source, lib):
            bad.append(f"{source}: {rel}: the registration writer reached past its door "
                       f"(ledger::ScritturaRegistrazioni)")
        elif OUTSIDE_PRODUCTION.match(rel):
            bad.append(f"{source}: {rel}: a header of {rel.split('/')[0]}/ in the module's own code")
        elif kind == "domain" and (w or rel.startswith("tablewindows/")):
            bad.append(f"{source}: {rel}: a window header in the domain of {area}")
        elif kind == "windows" and w and w.group(1) != area:
            bad.append(f"{source}: {rel}: another area's window header in the windows of {area}")
        elif kind == "below" and re.match(r"^(%s|tablewindows|module)/" % areas_alt, rel):
            bad.append(f"{source}: {rel}: a header of an area below the areas ({lib})")
    return bad


def check(root, build, areas):
    root = os.path.realpath(root)
    build = os.path.realpath(build)
    log = os.path.join(build, ".ninja_deps")
    deps = ninja_deps(log) if os.path.exists(log) else dot_d_deps(build)
    place = Places(root, build)
    bad = set()
    for obj, inputs in deps.items():
        m = re.search(r"(?:^|/)CMakeFiles/([^/]+)\.dir/", obj.replace(os.sep, "/"))
        if m:
            bad.update(header_offences(obj, m.group(1), inputs, place, areas))
    return sorted(bad)


HEADERS_TITLE = ("Headers the compiler read against the layers (the domain stands below every window, and a "
                 "window opens another area's windows through the window table):")
SYMBOLS_TITLE = "Symbols the objects reference against the layers:"


def option(args, name):
    """The value after `name` in a compile command, or None."""
    for a, b in zip(args, args[1:]):
        if a == name:
            return b
    return None


def check_compiled(root, areas, command):
    """The compiler's launcher of the module's own targets: runs the compile
    command, then checks the object it wrote, as soon as it is written, by
    the headers its ".d" file lists and the symbols it references. An object
    that breaks a rule is removed (the next build compiles and checks it
    again) and the command fails naming it; so a source that does not
    compile keeps no other object from being checked in the same build."""
    run = subprocess.run(command)
    if run.returncode != 0:
        return run.returncode
    root = os.path.realpath(root)
    build = os.path.realpath(os.getcwd())
    obj, depfile = option(command, "-o"), option(command, "-MF")
    if obj is None:
        return 0
    full = os.path.join(build, obj)
    placed = place_object(root, build, full)
    if not placed:
        return 0
    lib, rel, generated = placed
    heads = []
    if depfile is not None and os.path.exists(os.path.join(build, depfile)):
        inputs = read_dot_d(os.path.join(build, depfile)) or []
        heads = header_offences(obj, lib, inputs, Places(root, build), areas)
    kind, _ = classify(None if generated else rel, lib, areas)
    syms = []
    if kind is not None:
        syms = symbol_offences(rel, kind, writer_inside(None if generated else rel, lib),
                               undefined([full])[full])
    if heads:
        print(HEADERS_TITLE + "\n  " + "\n  ".join(sorted(set(heads))), file=sys.stderr)
    if syms:
        print(SYMBOLS_TITLE + "\n  " + "\n  ".join(sorted(set(syms))), file=sys.stderr)
    if heads or syms:
        try:
            os.remove(full)
        except OSError:
            pass
        return 1
    return 0


def main(argv):
    if len(argv) >= 5 and argv[1] == "--compile" and "--" in argv:
        at = argv.index("--")
        return check_compiled(argv[2], argv[3].split(","), argv[at + 1:])
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    areas = argv[3].split(",")
    bad = check(argv[1], argv[2], areas)
    if bad:
        print(HEADERS_TITLE + "\n  " + "\n  ".join(bad), file=sys.stderr)
    symbols = check_symbols(argv[1], argv[2], areas)
    if symbols:
        print(SYMBOLS_TITLE + "\n  " + "\n  ".join(symbols), file=sys.stderr)
    return 1 if bad or symbols else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
