#!/usr/bin/env python3
"""The layers' check on what the compiler read, over a made-up tree built
by Ninja with the compiler's dependency files, then over the build itself.

Refused, each named with its source: a schedule domain file that reaches
its own window header by a path with "./" and a doubled slash, by a comment
inside the directive, by a line splice, by the "%:" digraph, by #import, and
through an .ipp it includes; a window of another area's windows read by an
area's windows; a framework file that reads an area's header. Passed: a
window reading its own area's windows and the domains, a domain reading a
domain. The ".d" files of another generator are read the same way.
An object is placed by its source's folder: a domain source listed in a
window library is still refused. A production file that reads a header of
tests/ or schema/ is refused. Then the symbols: a window that makes a
statement, however its text was put together, and a domain's weak
reference to a function are refused; a domain making its statements passes.
The registration writer past its door: a journal window that includes its
header and calls it, a domain file of another area that calls it through a
declaration of its own (no header), are refused; the door's own source
passes. The same tree built with the check as the compiler's launcher and a
source that does not compile beside: one build names every offender, twice
in a row. And the build's graph: no check and no Qt code generation waits
for a library, and the module's objects are compiled through the check.

Usage: check_layers_test.py <check_layers.py> <checkout> <build folder> <ninja> <scratch folder>
"""
import glob
import importlib.util
import os
import re
import shutil
import subprocess
import sys

check_path, root, build, ninja, work = sys.argv[1:6]
spec = importlib.util.spec_from_file_location("check_layers", check_path)
cl = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cl)


def write(rel, text):
    path = os.path.join(work, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def fail(msg):
    print("FAILED: " + msg)
    sys.exit(1)


shutil.rmtree(work, ignore_errors=True)
tree = os.path.join(work, "tree")
sources = {
    # (library, source): text
    ("quadrel_schedule", "schedule/Punti.cpp"): '#include ".//windows/Finestra.h"\n',
    ("quadrel_schedule", "schedule/Commento.cpp"): '#include /* */ "windows/Finestra.h"\n',
    ("quadrel_schedule", "schedule/Giunta.cpp"): '#include \\\n"windows/Finestra.h"\n',
    ("quadrel_schedule", "schedule/Digramma.cpp"): '%:include "windows/Finestra.h"\n',
    ("quadrel_schedule", "schedule/Importa.cpp"): '#import "windows/Finestra.h"\n',
    ("quadrel_schedule", "schedule/Tramite.cpp"): '#include "schedule/Dettagli.ipp"\n',
    ("quadrel_schedule", "schedule/Pulito.cpp"): '#include "schedule/Servizio.h"\n#include "ledger/Conti.h"\n',
    ("quadrel_schedule_windows", "schedule/windows/Finestra.cpp"):
        '#include "schedule/windows/Finestra.h"\n#include "schedule/Servizio.h"\n',
    ("quadrel_journal_windows", "journal/windows/Scheda.cpp"): '#include "schedule/windows/Finestra.h"\n',
    ("quadrel_framework", "framework/Base.cpp"): '#include "ledger/Conti.h"\n',
    ("quadrel_schedule_windows", "schedule/Nascosto.cpp"): '#include "windows/Finestra.h"\n',
    ("quadrel_framework", "framework/Prove.cpp"): '#include "tests/support/Aiuto.h"\n#include "schema/Tabelle.h"\n',
    ("quadrel_schedule_windows", "schedule/windows/Esegue.cpp"):
        'namespace db { class Query { public: Query(); ~Query(); }; }\nvoid esegui() { db::Query q; }\n',
    ("quadrel_schedule", "schedule/Legge.cpp"):
        'namespace db { class Query { public: Query(); ~Query(); }; }\nvoid leggi() { db::Query q; }\n',
    ("quadrel_journal_windows", "journal/windows/Scrive.cpp"):
        '#include "ledger/TScriviDBRegistrazione.h"\nvoid s() { ledger::TScriviDBRegistrazione w; w.Scrivi(); }\n',
    ("quadrel_schedule", "schedule/Segna.cpp"):
        'namespace ledger { struct TScriviDBRegistrazione { void Segna(); }; }\n'
        'void m(ledger::TScriviDBRegistrazione &w) { w.Segna(); }\n',
    ("quadrel_ledger", "ledger/ScritturaRegistrazioni.cpp"):
        '#include "ledger/TScriviDBRegistrazione.h"\nvoid d() { ledger::TScriviDBRegistrazione w; w.Scrivi(); }\n',
    ("quadrel_schedule", "schedule/Debole.cpp"):
        '[[gnu::weak]] int finestra();\nint chiama() { return &finestra ? finestra() : 0; }\n',
}
write("tree/schedule/windows/Finestra.h", "#pragma once\nint finestra();\n")
write("tree/schedule/Dettagli.ipp", '#include "windows/Finestra.h"\n')
write("tree/schedule/Servizio.h", "#pragma once\n")
write("tree/ledger/Conti.h", "#pragma once\n")
write("tree/ledger/TScriviDBRegistrazione.h",
      "#pragma once\nnamespace ledger { struct TScriviDBRegistrazione { TScriviDBRegistrazione(); void Scrivi(); }; }\n")
write("tree/tests/support/Aiuto.h", "#pragma once\n")
write("tree/schema/Tabelle.h", "#pragma once\nint tabelle();\n")
rules = ["rule cc",
         "  command = c++ -Wno-deprecated -I.. -MD -MT $out -MF $out.d -c $in -o $out",
         "  depfile = $out.d", "  deps = gcc", ""]
for (lib, rel), text in sources.items():
    write("tree/" + rel, text)
    rules.append(f"build CMakeFiles/{lib}.dir/{rel}.o: cc ../{rel}")
write("tree/build/build.ninja", "\n".join(rules) + "\n")
run = subprocess.run([ninja, "-C", os.path.join(tree, "build")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
if run.returncode != 0:
    fail("the made-up tree does not build:\n" + run.stdout.decode(errors="replace"))

expected = ["schedule/Punti.cpp: schedule/windows/Finestra.h: a window header in the domain of schedule",
            "schedule/Commento.cpp: schedule/windows/Finestra.h",
            "schedule/Giunta.cpp: schedule/windows/Finestra.h",
            "schedule/Digramma.cpp: schedule/windows/Finestra.h",
            "schedule/Importa.cpp: schedule/windows/Finestra.h",
            "schedule/Tramite.cpp: schedule/windows/Finestra.h",
            "journal/windows/Scheda.cpp: schedule/windows/Finestra.h: another area's window header",
            "framework/Base.cpp: ledger/Conti.h: a header of an area below the areas",
            "schedule/Nascosto.cpp: schedule/windows/Finestra.h: a window header in the domain of schedule",
            "framework/Prove.cpp: tests/support/Aiuto.h: a header of tests/",
            "framework/Prove.cpp: schema/Tabelle.h: a header of schema/",
            "journal/windows/Scrive.cpp: ledger/TScriviDBRegistrazione.h: the registration writer reached past its door"]
innocent = ["schedule/Pulito.cpp", "schedule/windows/Finestra.cpp", "schedule/windows/Esegue.cpp",
            "ledger/ScritturaRegistrazioni.cpp"]


def verify(found, how):
    text = "\n".join(found)
    for e in expected:
        if e not in text:
            fail(f"not named ({how}): {e}\n{text}")
    for i in innocent:
        if i + ":" in text:
            fail(f"refused a clean object ({how}): {i}\n{text}")


verify(cl.check(tree, os.path.join(tree, "build"), ["ledger", "journal", "schedule"]), "Ninja's deps log")
# Another generator keeps the compiler's ".d" files beside the objects.
out = os.path.join(tree, "make")
for (lib, rel), _ in sources.items():
    obj = os.path.join(out, "CMakeFiles", lib + ".dir", rel + ".o")
    os.makedirs(os.path.dirname(obj), exist_ok=True)
    subprocess.run(["c++", "-Wno-deprecated", "-I" + tree, "-MD", "-MF", obj + ".d", "-c", os.path.join(tree, rel),
                    "-o", obj], check=True, stderr=subprocess.DEVNULL)
verify(cl.check(tree, out, ["ledger", "journal", "schedule"]), "the .d files")

symbols = "\n".join(cl.check_symbols(tree, os.path.join(tree, "build"), ["ledger", "journal", "schedule"]))
for e in ["schedule/windows/Esegue.cpp: db::Query::Query(): a statement run by a window",
          "schedule/Debole.cpp: finestra(): a weak reference",
          "journal/windows/Scrive.cpp: ledger::TScriviDBRegistrazione::Scrivi(): the registration writer reached past",
          "schedule/Segna.cpp: ledger::TScriviDBRegistrazione::Segna(): the registration writer reached past"]:
    if e not in symbols:
        fail(f"not named (symbols): {e}\n{symbols}")
for i in ["schedule/Legge.cpp", "schedule/windows/Finestra.cpp", "schedule/Pulito.cpp",
          "ledger/ScritturaRegistrazioni.cpp"]:
    if i + ":" in symbols:
        fail(f"refused a clean object (symbols): {i}\n{symbols}")

# The same tree built as the module's targets build, the check as the
# compiler's launcher, beside a source that does not compile: one build with
# -k 0 names every offender, headers and symbols, and the broken source; the
# offending objects are removed, so the next build names them again.
launched = os.path.join(work, "launched")
shutil.copytree(tree, launched, ignore=shutil.ignore_patterns("build", "make"))
with open(os.path.join(launched, "schedule", "Rotto.cpp"), "w") as f:
    f.write("int rotto() { return manca; }\n")
rules = ["rule cc",
         f"  command = {sys.executable} {os.path.abspath(check_path)} --compile {launched} ledger,journal,schedule"
         " -- c++ -Wno-deprecated -I.. -MD -MT $out -MF $out.d -c $in -o $out",
         "  depfile = $out.d", "  deps = gcc", ""]
for lib, rel in list(sources) + [("quadrel_schedule", "schedule/Rotto.cpp")]:
    rules.append(f"build CMakeFiles/{lib}.dir/{rel}.o: cc ../{rel}")
os.makedirs(os.path.join(launched, "build"), exist_ok=True)
with open(os.path.join(launched, "build", "build.ninja"), "w") as f:
    f.write("\n".join(rules) + "\n")
for attempt in ("first", "second"):
    run = subprocess.run([ninja, "-C", os.path.join(launched, "build"), "-k", "0"], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
    out = run.stdout.decode(errors="replace")
    if run.returncode == 0:
        fail(f"the {attempt} launched build passed:\n{out}")
    for e in expected + ["schedule/windows/Esegue.cpp: db::Query::Query(): a statement run by a window",
                         "schedule/Debole.cpp: finestra(): a weak reference",
                         "journal/windows/Scrive.cpp: ledger::TScriviDBRegistrazione::Scrivi(): the registration",
                         "schedule/Segna.cpp: ledger::TScriviDBRegistrazione::Segna(): the registration writer",
                         "schedule/Rotto.cpp"]:
        if e not in out:
            fail(f"not named by the {attempt} launched build: {e}\n{out}")
    for i in ["schedule/Pulito.cpp", "schedule/windows/Finestra.cpp", "schedule/Legge.cpp",
              "ledger/ScritturaRegistrazioni.cpp"]:
        if i + ":" in out:
            fail(f"the {attempt} launched build refused a clean object: {i}\n{out}")
        if not glob.glob(os.path.join(launched, "build", "CMakeFiles", "*.dir", i + ".o")):
            fail(f"the {attempt} launched build did not keep the clean object {i}")
    if glob.glob(os.path.join(launched, "build", "CMakeFiles", "*.dir", "schedule", "Punti.cpp.o")):
        fail("an offending object was kept: the next build would not name it")


def inputs_of(target):
    """What Ninja builds before `target` (explicit, implicit and order-only)."""
    q = subprocess.run([ninja, "-C", build, "-t", "query", target], stdout=subprocess.PIPE, text=True)
    out, reading = [], False
    for line in q.stdout.splitlines():
        if line.strip().startswith("input:"):
            reading = True
        elif line.strip().startswith("outputs:"):
            reading = False
        elif reading:
            out.append(line.strip().lstrip("|").strip())
    return out


# The build's own graph: no check and no code generation of a library waits
# for a library, and every object of the module's code is checked by its
# compile.
def waits_for_a_library(target):
    return [i for i in inputs_of(target) if i.endswith((".a", ".so", ".o"))]


late = waits_for_a_library("checks/verbs.stamp")
if late:
    fail("the write verbs' check waits for compiled code: " + " ".join(late[:5]))
graph = ""
for part in ("build.ninja", os.path.join("CMakeFiles", "rules.ninja")):
    if os.path.exists(os.path.join(build, part)):
        with open(os.path.join(build, part), encoding="utf-8") as f:
            graph += f.read() + "\n\n"
for stamp_target in sorted(set(re.findall(r"^build (quadrel_[a-z_]+_autogen/timestamp)", graph, re.M))):
    late = waits_for_a_library(stamp_target)
    if late:
        fail(f"{stamp_target} waits for libraries it links: " + " ".join(late[:5]))
unchecked = [m for m in re.findall(r"^build (CMakeFiles/(?:quadrel_ledger|quadrel_journal_windows|quadrel_module"
                                   r"|quadrel_framework)\.dir/\S+\.o):", graph, re.M)]
if not unchecked:
    fail("no object of the module's libraries found in the build's graph")
launcher = re.compile(r"check_layers\.py --compile ")
for obj in unchecked:
    block = graph[graph.index("build " + obj + ":"):]
    block = block[:block.index("\n\n")] if "\n\n" in block else block
    rule = block.split(":", 2)[1].split()[0]
    rule_text = graph[graph.index("rule " + rule + "\n"):]
    rule_text = rule_text[:rule_text.index("\n\n")] if "\n\n" in rule_text else rule_text
    if not launcher.search(rule_text + block):
        fail(f"{obj} is compiled without the layers' check")

areas = ["ledger", "journal", "parties", "schedule", "posting", "fiscal", "withholding", "querytool", "stock",
         "documents"]
found = cl.check_symbols(root, build, areas)
if found:
    fail("the build's objects reference symbols against the layers:\n" + "\n".join(found))
found = cl.check(root, build, ["ledger", "journal", "parties", "schedule", "posting", "fiscal", "withholding",
                               "querytool", "stock", "documents"])
if found:
    fail("the build read headers against the layers:\n" + "\n".join(found))
shutil.rmtree(work, ignore_errors=True)
print("ok")
