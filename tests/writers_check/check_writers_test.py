#!/usr/bin/env python3
"""The writers check over a made-up tree, then over the sources themselves.

Refused, each named with its file: a write of a listed table outside its
owners however it is spelled (one literal, literals split or joined by "+"
through Qt's string wrappers, ".arg" with a literal, lower case, a quoted
name, a comment between the keyword and the table, a raw string across
lines, a statement kept in a file of any extension), a write of a table the
list does not name, and a write whose table is composed at run time in a
file not named for such writes. Passed: the owners' own writes, reads, SQL
and C++ comments that speak of writes, a run-time write in a file the list
names, MERGE's "UPDATE SET" and the excluded folders.

Usage: check_writers_test.py <check_writers.py> <checkout> <scratch folder>
"""
import importlib.util
import os
import shutil
import sys

check_path, root, work = sys.argv[1:4]
spec = importlib.util.spec_from_file_location("check_writers", check_path)
cw = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cw)


def write(rel, text):
    path = os.path.join(work, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(text)


def fail(msg):
    print("FAILED: " + msg)
    sys.exit(1)


shutil.rmtree(work, ignore_errors=True)
write("owners.txt",
      "# table owners\nSCADCLI schedule/Scrittura.cpp schedule/Stati.cpp  # the schedule's writer\n"
      "CLIENTI parties/Soggetti.cpp\n"
      "runtime schedule/Stati.cpp SCADCLI\n")
good = {
    "schedule/Scrittura.cpp": 'void f() { q("UPDATE SCADCLI SET PAGATO=1 WHERE ID=?"); }\n',
    "schedule/Stati.cpp": ('void f() { q(QStringLiteral("UPDATE %1 SET PAGATO=1").arg(tabella)); q("DELETE FROM " + t);\n'
                           '  q("MERGE INTO " + t + " A USING X WHEN MATCHED THEN UPDATE SET A.B=1"); }\n'),
    "parties/Soggetti.cpp": 'void g() { q("INSERT INTO CLIENTI (CODICE) VALUES (?)"); q("SELECT * FROM SCADCLI"); }\n',
    "journal/Lettura.cpp": ('void h() { q("SELECT A FROM B -- then UPDATE SCADCLI\\n WHERE C=\'DELETE FROM CLIENTI\'");\n'
                            '  q("SELECT * FROM PNOTA /* INSERT INTO CLIENTI */ WITH LOCK"); q("SELECT 1 FROM X FOR UPDATE"); }\n'
                            '// we UPDATE SCADCLI here\n/* DELETE FROM CLIENTI */\n'),
    "tests/Fixture.cpp": 'void t() { sql("DELETE FROM SCADCLI"); sql("UPDATE " + t + " SET A=1"); }\n',
    "schema/demo.cpp": 'void t() { sql("INSERT INTO ALTRA VALUES (1)"); }\n',
    "README.md": "Run `UPDATE SCADCLI SET PAGATO=0` by hand.\n",
}
for rel, text in good.items():
    write("good/" + rel, text)
    write("bad/" + rel, text)
bad_files = {
    "journal/Finestra.cpp": (
        'void a() { q("UPDATE SCADCLI SET PAGATO=0"); }\n'
        'void b() { q("DELETE "\n      "FROM  CLIENTI WHERE CODICE=?"); }\n'
        'void c() { q(QStringLiteral("INSERT INTO\\n") + QStringLiteral("SCADCLI (ID) VALUES (?)")); }\n'
        'void d() { q("UPDATE OR INSERT INTO CLIENTI (CODICE) VALUES (?)"); }\n'
        'void e() { q("MERGE INTO SCADCLI A USING X"); }\n'
        'void f() { q("INSERT INTO NESSUNO (A) VALUES (1)"); }\n'),
    "journal/Minuscole.cpp": 'void a() { q("update scadcli set pagato=0"); }\n',
    "journal/Virgolette.cpp": 'void a() { q("UPDATE \\"SCADCLI\\" SET PAGATO=0"); }\n',
    "journal/Arg.cpp": 'void a() { q(QStringLiteral("UPDATE %1 SET PAGATO=0").arg("SCADCLI")); }\n',
    "journal/Latin.cpp": 'void a() { q("UPDATE " + QLatin1String("SCADCLI SET PAGATO=0")); }\n',
    "journal/Grezza.cpp": 'void a() { q(R"sql(\n  DELETE\n  FROM\n    SCADCLI\n)sql"); }\n',
    "journal/Commento.cpp": 'void a() { q("UPDATE/**/SCADCLI SET PAGATO=0"); }\n',
    "journal/FineRiga.cpp": 'void a() { q("SELECT 1 FROM X -- x\\rUNION ALL SELECT 1 FROM Y; DELETE FROM SCADCLI"); }\n',
    "journal/Statement.inc": '"DELETE FROM SCADCLI WHERE ID=?"\n',
    "journal/Composta.cpp": 'void a() { q("UPDATE " + tabella + " SET PAGATO=0"); q(QStringLiteral("DELETE FROM %1").arg(t)); }\n',
    "journal/Script.sql": "update scadcli set pagato = 0;\n",
}
for rel, text in bad_files.items():
    write("bad/" + rel, text)

owners = os.path.join(work, "owners.txt")
found = cw.check(os.path.join(work, "bad"), owners)
text = "\n".join(found)
for expected in ["journal/Finestra.cpp:1: UPDATE SCADCLI: not its owner (schedule/Scrittura.cpp, schedule/Stati.cpp)",
                 "journal/Finestra.cpp:2: DELETE FROM CLIENTI: not its owner (parties/Soggetti.cpp)",
                 "journal/Finestra.cpp:4: INSERT INTO SCADCLI: not its owner",
                 "journal/Finestra.cpp:5: UPDATE OR INSERT INTO CLIENTI: not its owner",
                 "journal/Finestra.cpp:6: MERGE INTO SCADCLI: not its owner",
                 "journal/Finestra.cpp:7: INSERT INTO NESSUNO: the table has no owner in the list",
                 "journal/Minuscole.cpp:1: UPDATE SCADCLI: not its owner",
                 "journal/Virgolette.cpp:1: UPDATE SCADCLI: not its owner",
                 "journal/Arg.cpp:1: UPDATE SCADCLI: not its owner",
                 "journal/Latin.cpp:1: UPDATE SCADCLI: not its owner",
                 "journal/Grezza.cpp:1: DELETE FROM SCADCLI: not its owner",
                 "journal/Commento.cpp:1: UPDATE SCADCLI: not its owner",
                 "journal/FineRiga.cpp:1: DELETE FROM SCADCLI: not its owner",
                 "journal/Statement.inc:1: DELETE FROM SCADCLI: not its owner",
                 "journal/Composta.cpp:1: UPDATE <table named at run time>",
                 "journal/Composta.cpp:1: DELETE FROM <table named at run time>",
                 "journal/Script.sql:1: UPDATE SCADCLI: not its owner"]:
    if expected not in text:
        fail("not named: " + expected + "\n" + text)
for innocent in ["Scrittura.cpp", "Stati.cpp", "Soggetti.cpp", "Lettura.cpp", "Fixture.cpp", "demo.cpp", "README"]:
    if innocent + ":" in text:
        fail("refused a clean file (" + innocent + ")\n" + text)
found = cw.check(os.path.join(work, "good"), owners)
if found:
    fail("a clean tree was refused:\n" + "\n".join(found))
# A runtime line naming a table whose owners do not name its file.
write("owners2.txt", "SCADCLI schedule/Scrittura.cpp\nruntime schedule/Stati.cpp SCADCLI\n")
found = cw.check(os.path.join(work, "good"), os.path.join(work, "owners2.txt"))
if not any("runtime schedule/Stati.cpp SCADCLI: not its owner" in f for f in found):
    fail("a runtime line outside the table's owners was let through:\n" + "\n".join(found))

found = cw.check(root, os.path.join(root, "schema", "owners.txt"))
if found:
    fail("the sources write tables outside their owners:\n" + "\n".join(found))
shutil.rmtree(work, ignore_errors=True)
print("ok")
