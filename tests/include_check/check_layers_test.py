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
passes.

Usage: check_layers_test.py <check_layers.py> <checkout> <build folder> <ninja> <scratch folder>
"""
import importlib.util
import os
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
