#!/usr/bin/env python3
"""The write verbs' check over a made-up tree, preprocessed by the compiler,
then over the sources themselves (the build's compile commands).

Refused, each named with its file and line: a write of SCADCLI composed in
a journal window however the table and the rest are joined in (QString's
"%", "+=", append, a macro between literals, a list joined, asprintf), a
statement made by stringizing a macro's argument, one in a header, a
lower-case one, an EXECUTE STATEMENT; a procedure, function, trigger, view
or package made or changed outside the archive's upgrade files (also in an
owner's file, also with its kind composed). Passed: the owner's and the database
layer's statements, a SELECT's FOR UPDATE, messages ("Delete the row?"),
comments, and the tests. A header changed after a first reading is read again
(the check reads sources, not objects).

Usage: check_verbs_test.py <check_verbs.py> <checkout> <build folder> <scratch folder>
"""
import importlib.util
import json
import os
import shutil
import sys

check_path, root, build, work = sys.argv[1:5]
spec = importlib.util.spec_from_file_location("check_verbs", check_path)
cv = importlib.util.module_from_spec(spec)
spec.loader.exec_module(cv)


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
write("tree/owners.txt", "SCADCLI schedule/Scrittura.cpp\nruntime schedule/Scrittura.cpp SCADCLI\n"
      "SCADFOR schedule/Vista.cpp\nupgrade schedule/ArchivioScadenze.cpp\n")
sources = {
    # The six spellings, each on its own line.
    "journal/windows/Finestra.cpp": (
        '#include "journal/windows/Finestra.h"\n'                                          # 1
        '#define TABELLA "SCADCLI"\n'                                                       # 2
        'void a(QString t) { q("UPDATE " % t % " SET PAGATO=1"); }\n'                       # 3
        'void b(QString s) { s += "update "; s += "SCADCLI SET PAGATO=1"; }\n'              # 4
        'void c(QString s) { s.append("DELETE FROM "); s.append(t); }\n'                    # 5
        'void d() { q("UPDATE " TABELLA " SET PAGATO=1"); }\n'                              # 6
        'void e() { q(QStringList{"UPDATE", "SCADCLI", "SET PAGATO=1"}.join(\' \')); }\n'   # 7
        'void f(const char *t) { q(QString::asprintf("UPDATE %s SET PAGATO=1", t)); }\n'    # 8
        'void g() { q(SQL(insert into SCADCLI (ID) values (1))); }\n'                       # 9
        'void h() { q("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT \'SELECT 1 FROM X\'; END"); }\n'  # 10
        'void i() { messaggio("Delete the row?"); messaggio("Elimina la riga?"); }\n'       # 11
        'void j() { q("SELECT ID FROM SCADCLI WHERE ID=? FOR UPDATE"); q("SELECT 1 FROM X FOR UPDATE OF A WITH LOCK"); }\n'
        '// q("UPDATE SCADCLI SET PAGATO=1");\n'                                            # 13
        'void k() { q("MERGE INTO " + t); }\n'                                              # 14
        'void l() { q("CREATE OR ALTER " "TRIGGER T FOR SCADCLI AS BEGIN END"); }\n'        # 15
        'void m(QString k) { q("RECREATE " % k % " V AS SELECT 1 FROM X"); }\n'             # 16
        'void n() { q(QStringLiteral("alter view %1 as select 1 from x").arg(v)); }\n'      # 17
        'void o() { messaggio("Create a new view?"); q("ALTER TABLE X ALTER %1 DROP DEFAULT"); }\n'),  # 18
    # An owner's file writes its table, but makes no view; the archive's
    # upgrade makes a trigger.
    "schedule/Vista.cpp": 'void v() { q("UPDATE SCADFOR SET A=1"); q("CREATE VIEW V AS SELECT * FROM SCADFOR"); }\n',
    "schedule/ArchivioScadenze.cpp": 'void u() { q("CREATE TRIGGER T FOR SCADCLI BEFORE UPDATE AS BEGIN END"); }\n',
    # A macro that stringizes its argument, and a statement in a header.
    "journal/windows/Finestra.h": ('#pragma once\n#define SQL(x) #x\n'
                                   'inline const char *z() { return "DELETE FROM SCADCLI WHERE ID=?"; }\n'),
    "schedule/Scrittura.cpp": 'void s() { q("UPDATE SCADCLI SET PAGATO=1"); q("DELETE FROM " + t); }\n',
    "platform/db/Client.cpp": 'void s() { q("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT :S; END"); }\n',
    "tests/Prova.cpp": 'void t() { q("DELETE FROM SCADCLI"); }\n',
    # A clean window whose header changes after the first reading.
    "journal/windows/Pulita.cpp": '#include "journal/windows/Comune.h"\nvoid p() { messaggio("Ok"); }\n',
    "journal/windows/Comune.h": '#pragma once\ninline const char *c() { return "SELECT 1 FROM X"; }\n',
}
for rel, text in sources.items():
    write("tree/" + rel, text)
compiler = os.environ.get("CXX", "c++")
entries = [{"directory": tree, "file": os.path.join(tree, rel),
            "command": f"{compiler} -I{tree} -o {rel}.o -c {os.path.join(tree, rel)}"}
           for rel in sources if rel.endswith(".cpp")]
with open(os.path.join(work, "compile_commands.json"), "w") as f:
    json.dump(entries, f)

found = cv.check(tree, os.path.join(tree, "owners.txt"), os.path.join(work, "compile_commands.json"),
                 os.path.join(work, "cache"), jobs=2)
text = "\n".join(found)
for expected in ["journal/windows/Finestra.cpp:3: UPDATE", "journal/windows/Finestra.cpp:4: UPDATE",
                 "journal/windows/Finestra.cpp:5: DELETE", "journal/windows/Finestra.cpp:6: UPDATE",
                 "journal/windows/Finestra.cpp:7: UPDATE", "journal/windows/Finestra.cpp:8: UPDATE",
                 "journal/windows/Finestra.cpp:9: INSERT", "journal/windows/Finestra.cpp:10: EXECUTE STATEMENT",
                 "journal/windows/Finestra.cpp:14: MERGE", "journal/windows/Finestra.h:3: DELETE",
                 "journal/windows/Finestra.cpp:15: CREATE OR ALTER TRIGGER",
                 "journal/windows/Finestra.cpp:16: RECREATE <kind composed>",
                 "journal/windows/Finestra.cpp:17: ALTER VIEW", "schedule/Vista.cpp:1: CREATE VIEW"]:
    if expected not in text:
        fail("not named: " + expected + "\n" + text)
for innocent in ["Finestra.cpp:11:", "Finestra.cpp:12:", "Finestra.cpp:13:", "Finestra.cpp:18:", "Scrittura.cpp",
                 "Client.cpp", "Prova.cpp", "ArchivioScadenze.cpp", "Vista.cpp:1: UPDATE"]:
    if innocent in text:
        fail("refused a clean line (" + innocent + ")\n" + text)

# A result is kept while the files it was read from stand as they were, and
# read again when a header changes, with no object in between: the check
# reads sources only.
if "Comune.h" in text or "Pulita.cpp" in text:
    fail("refused a clean window and its header\n" + text)
write("tree/journal/windows/Comune.h",
      '#pragma once\ninline const char *c() { return "DELETE FROM SCADCLI WHERE ID=?"; }\n')
again = "\n".join(cv.check(tree, os.path.join(tree, "owners.txt"), os.path.join(work, "compile_commands.json"),
                            os.path.join(work, "cache"), jobs=2))
if "journal/windows/Comune.h:2: DELETE" not in again:
    fail("a verb written into a header after the first reading was not named\n" + again)
if sorted(x for x in again.split("\n") if not x.startswith("journal/windows/Comune.h:")) != sorted(text.split("\n")):
    fail("the second reading changed what the untouched files hold\n" + again)

# What a literal reads as: statement text, a SELECT's lock, or prose.
cases = [("UPDATE ", "UPDATE"), ("update scadcli s set s.pagato=1", "UPDATE"), ("DELETE/**/FROM X", "DELETE"),
         ("UPDATE %1 %2", "UPDATE"), ("insert", "INSERT"), ("x; MERGE INTO Y", "MERGE"),
         ("UPDATE OR INSERT INTO X (A) VALUES (1)", "UPDATE"), ("execute\nstatement", "EXECUTE STATEMENT"),
         ("SELECT A FROM B FOR UPDATE", None), ("SELECT A FROM B FOR UPDATE NOWAIT", None),
         ("FOR UPDATE SCADCLI SET A=1", "UPDATE"), ("Update the totals now", None), ("Insert a row", None),
         ("Delete the row?", None), ("LASTUPDATE, DELETED, UPDATE_AT", None)]
for literal, verb in cases:
    if cv.verb_of(literal) != verb:
        fail(f"{literal!r} read as {cv.verb_of(literal)!r}, not {verb!r}")

# What a literal reads as: a routine's or a view's DDL, or not.
cases = [("CREATE PROCEDURE P", "CREATE PROCEDURE"), ("create or alter\n view V", "CREATE OR ALTER VIEW"),
         ("RECREATE/**/TRIGGER T", "RECREATE TRIGGER"), ("ALTER PACKAGE BODY X", "ALTER PACKAGE"),
         ("ALTER %1 INACTIVE", "ALTER <kind composed>"), ("CREATE ", "CREATE <kind composed>"),
         ("SELECT 1; ALTER %2", "ALTER <kind composed>"), ("ALTER TABLE X ALTER %1 TYPE INTEGER", None),
         ("CREATE TABLE T (A INTEGER)", None), ("Create a view", None), ("Errore interno di CREATE: x", None),
         ("^\\s*(CREATE|ALTER)\\s+", None), ("CREATED_AT, ALTERNATIVA", None)]
for literal, ddl in cases:
    if cv.routine_ddl_of(literal) != ddl:
        fail(f"{literal!r} read as {cv.routine_ddl_of(literal)!r}, not {ddl!r}")

# The sources themselves, with the build's compile commands.
found = cv.check(root, os.path.join(root, "schema", "owners.txt"), os.path.join(build, "compile_commands.json"),
                 os.path.join(build, "checks", "verbs"))
if found:
    fail("write verbs outside the files the owners' list names:\n" + "\n".join(found))
shutil.rmtree(work, ignore_errors=True)
print("ok")
