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

A file given a mark of a table ("mark" lines) may UPDATE only the mark's
columns, with its table spelled or composed at run time: another column, a
SET list composed at run time, an INSERT, a DELETE or a MERGE of the table
is refused, and so is a mark line for a table with no owner or for one of
its owners.

A file of a "lock" line writes only a lock's shape (UPDATE <t> SET <k>=<k>
WHERE ...) on its line's tables; a file of a "created" line only INSERTs
into and DELETEs from tables none of the list's; a file of an "upgrade"
line may write anything, and a file shaped like one but not named is
checked like any other. What an EXECUTE STATEMENT runs is read; one whose
text is known only at run time is refused. A runtime line naming no table
or "*", and an upgrade line naming no file, are wrong lists. A statement
composed at run time (db::Sql::Composta) is refused outside the files of
runtime lines ("runtime <file> -": one that composes and writes nothing
that way), the tests and the benchmarks.

A procedure, function, trigger, view or package made or changed outside an
upgrade file is refused however spelled (CREATE OR ALTER, RECREATE, ALTER,
inside an EXECUTE STATEMENT, its name or its kind composed at run time, in a
.sql file); a table's or a column's DDL passes. A write of a schema
script's procedure or trigger is held to the list like a source's: allowed
on a table the list names the script for, refused elsewhere.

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
      "# table owners\nSCADCLI schedule/Scrittura.cpp  # the schedule's writer\n"
      "CLIENTI parties/Soggetti.cpp\n"
      "runtime schedule/Scrittura.cpp SCADCLI\n"
      "upgrade schedule/ArchivioScadenze.cpp\n"
      "LOGSCAD schema/archive/050_schedule.sql\n")
good = {
    "schedule/Scrittura.cpp": ('void f() { q("UPDATE SCADCLI SET PAGATO=1 WHERE ID=?"); }\n'
                               'void f() { q(QStringLiteral("UPDATE %1 SET PAGATO=1").arg(tabella)); q("DELETE FROM " + t);\n'
                               '  q("MERGE INTO " + t + " A USING X WHEN MATCHED THEN UPDATE SET A.B=1"); }\n'),
    "parties/Soggetti.cpp": 'void g() { q("INSERT INTO CLIENTI (CODICE) VALUES (?)"); q("SELECT * FROM SCADCLI"); }\n',
    "journal/Lettura.cpp": ('void h() { q("SELECT A FROM B -- then UPDATE SCADCLI\\n WHERE C=\'DELETE FROM CLIENTI\'");\n'
                            '  q("SELECT * FROM PNOTA /* INSERT INTO CLIENTI */ WITH LOCK"); q("SELECT 1 FROM X FOR UPDATE"); }\n'
                            '// we UPDATE SCADCLI here\n/* DELETE FROM CLIENTI */\n'),
    "tests/Fixture.cpp": 'void t() { sql("DELETE FROM SCADCLI"); sql("UPDATE " + t + " SET A=1"); }\n',
    "schema/demo.cpp": 'void t() { sql("INSERT INTO ALTRA VALUES (1)"); }\n',
    "README.md": "Run `UPDATE SCADCLI SET PAGATO=0` by hand.\n",
    "schedule/ArchivioScadenze.cpp": ('void u() { q("UPDATE SCADCLI SET PAGATO=0"); q("DELETE FROM ALTRA");\n'
                                      '  q("CREATE OR ALTER TRIGGER SCADCLI_BU FOR SCADCLI BEFORE UPDATE AS BEGIN END"); }\n'),
    # DDL of tables, columns and indexes is no routine's.
    "stock/Diagnosi.cpp": ('void d() { q(QStringLiteral("ALTER TABLE PROGMAG ALTER %1 DROP DEFAULT").arg(c));\n'
                           '  q("CREATE TABLE " + nome + " (A INTEGER)"); q("ALTER TABLE X ADD Y INTEGER");\n'
                           '  messaggio("Errore interno di CREATE: impossibile creare la tabella"); }\n'),
    # The schema's procedures and triggers write what the list names their
    # script for; its plain statements (a demo firm's rows) are not read.
    "schema/archive/050_schedule.sql": ("CREATE TABLE LOGSCAD (A INTEGER);\nINSERT INTO SCADCLI (ID) VALUES (1);\n"
                                        "SET TERM ^ ;\n-- the log's trigger\nCREATE TRIGGER SCADCLI_LOG FOR SCADCLI\n"
                                        "ACTIVE AFTER INSERT OR UPDATE POSITION 0 AS\nBEGIN\n"
                                        "  INSERT INTO LOGSCAD (A) VALUES (NEW.ID);\nEND^\nSET TERM ; ^\n"),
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
    # A write inside the quoted text an EXECUTE STATEMENT runs, and one whose
    # text is known only at run time.
    "journal/Blocco.cpp": ('void a() { q("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT \'DEL\' || \'ETE FROM SCADCLI\'; END"); }\n'
                           'void b() { q("EXECUTE BLOCK AS DECLARE S VARCHAR(99); BEGIN EXECUTE STATEMENT :S; END"); }\n'),
    # A procedure, function, trigger, view or package made or changed
    # outside the archive's upgrade, however spelled.
    "journal/Crea.cpp": ('void a() { q("CREATE OR ALTER PROCEDURE P AS BEGIN END"); }\n'
                         'void b() { q("recreate\\n  trigger \\"t\\" for SCADCLI before update as begin end"); }\n'
                         'void c() { q("ALTER TRIGGER T INACTIVE"); }\n'
                         'void d() { q(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM SCADCLI").arg(nome)); }\n'
                         'void e() { q("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT \'CREATE \' || \'FUNCTION F RETURNS INT AS BEGIN RETURN 1; END\'; END"); }\n'
                         'void f() { q("ALTER " + tipo + " P AS BEGIN END"); }\n'
                         'void g() { q("CREATE/**/PACKAGE BODY PK AS BEGIN END"); }\n'),
    "journal/Crea.sql": "create or alter view V (A) as select PAGATO from SCADCLI;\n",
    # A schema trigger that writes a table its script is not named for, one
    # whose statement is known only at run time.
    "schema/archive/060_journal.sql": ("SET TERM ^ ;\nCREATE PROCEDURE SEGNA (ID INTEGER) AS\nBEGIN\n"
                                       "  UPDATE SCADCLI SET PAGATO = 1 WHERE ID = :ID;\nEND^\n"
                                       "CREATE OR ALTER TRIGGER PNOTA_AI FOR PNOTA AFTER INSERT AS\n"
                                       "DECLARE S VARCHAR(99);\nBEGIN\n  EXECUTE STATEMENT :S;\nEND^\nSET TERM ; ^\n"),
    # Shaped like an upgrade file, but not named on an upgrade line.
    "journal/ArchivioVoci.cpp": 'void u() { q("UPDATE SCADCLI SET PAGATO=0"); }\n',
}
for rel, text in bad_files.items():
    write("bad/" + rel, text)

owners = os.path.join(work, "owners.txt")
found = cw.check(os.path.join(work, "bad"), owners)
text = "\n".join(found)
for expected in ["journal/Finestra.cpp:1: UPDATE SCADCLI: not its owner (schedule/Scrittura.cpp)",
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
                 "journal/Script.sql:1: UPDATE SCADCLI: not its owner",
                 "journal/ArchivioVoci.cpp:1: UPDATE SCADCLI: not its owner",
                 "journal/Blocco.cpp:1: DELETE FROM SCADCLI: not its owner",
                 "journal/Blocco.cpp:2: EXECUTE STATEMENT of a text known only at run time",
                 "journal/Crea.cpp:1: CREATE OR ALTER PROCEDURE P: a procedure, function, trigger, view or package "
                 "is made or changed by the archive's upgrade alone",
                 "journal/Crea.cpp:2: RECREATE TRIGGER t:", "journal/Crea.cpp:3: ALTER TRIGGER T:",
                 "journal/Crea.cpp:4: CREATE VIEW <named at run time>:", "journal/Crea.cpp:5: CREATE FUNCTION F:",
                 "journal/Crea.cpp:6: ALTER <kind named at run time>:", "journal/Crea.cpp:7: CREATE PACKAGE BODY PK:",
                 "journal/Crea.sql:1: CREATE OR ALTER VIEW V:",
                 "schema/archive/060_journal.sql:2: UPDATE SCADCLI: not its owner (schedule/Scrittura.cpp)",
                 "schema/archive/060_journal.sql:6: EXECUTE STATEMENT of a text known only at run time"]:
    if expected not in text:
        fail("not named: " + expected + "\n" + text)
for innocent in ["ArchivioScadenze.cpp", "Scrittura.cpp", "Stati.cpp", "Soggetti.cpp", "Lettura.cpp", "Fixture.cpp", "demo.cpp",
                 "README", "Diagnosi.cpp", "050_schedule.sql"]:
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

# The marks: a file that only marks the table sets its mark's columns, and
# nothing else of the table.
write("owners3.txt",
      "FATTURE stock/Testate.cpp\nFATTURECAR stock/Testate.cpp\n"
      "mark FATTURE REGISTRATO,IDPNOTA posting/Marca.cpp\n"
      "mark FATTURECAR REGISTRATO,IDPNOTA,NREGISTRAZIONE posting/Marca.cpp\n"
      "mark FATTURE REGISTRATO posting/Composta.cpp\n"
      "runtime posting/Composta.cpp FATTURE\n")
marca_buona = ('void a() { q("UPDATE FATTURE SET REGISTRATO=1, IDPNOTA=? WHERE ID=? AND COALESCE(REGISTRATO,0)=0");\n'
               '  q("UPDATE FATTURECAR F SET REGISTRATO=0, IDPNOTA=NULL, NREGISTRAZIONE=NULL WHERE IDPNOTA=?");\n'
               '  q("UPDATE FATTURE F SET REGISTRATO=IIF(EXISTS(SELECT 1 FROM PNOTA P WHERE P.ID=F.ID),1,0),"\n'
               '    " IDPNOTA=NULL WHERE IDPNOTA=?"); }\n')
write("marks_good/stock/Testate.cpp", 'void a() { q("DELETE FROM FATTURE WHERE ID=?"); q("INSERT INTO FATTURECAR (ID) VALUES (?)"); }\n')
write("marks_good/posting/Marca.cpp", marca_buona)
write("marks_good/posting/Composta.cpp", 'void a() { q(QStringLiteral("UPDATE %1 SET REGISTRATO=0 WHERE ID=?").arg(t)); }\n')
found = cw.check(os.path.join(work, "marks_good"), os.path.join(work, "owners3.txt"))
if found:
    fail("a mark's own writes were refused:\n" + "\n".join(found))
casi = [  # (the statement in posting/Marca.cpp or posting/Composta.cpp, what the check says)
    ('Marca', 'UPDATE FATTURE SET REGISTRATO=1, TOTALEDOCUMENTO=0 WHERE ID=?',
     "UPDATE FATTURE: sets TOTALEDOCUMENTO: the file may set only IDPNOTA,REGISTRATO"),
    ('Marca', 'UPDATE FATTURE SET NREGISTRAZIONE=? WHERE ID=?', "UPDATE FATTURE: sets NREGISTRAZIONE"),
    ('Marca', 'UPDATE FATTURE SET REGISTRATO=1, " + altre + " WHERE ID=?',
     "UPDATE FATTURE: its SET list is composed at run time"),
    ('Marca', 'DELETE FROM FATTURECAR WHERE ID=?', "DELETE FROM FATTURECAR: the file may only UPDATE the table"),
    ('Marca', 'INSERT INTO FATTURE (ID) VALUES (?)', "INSERT INTO FATTURE: the file may only UPDATE the table"),
    ('Marca', 'MERGE INTO FATTURE A USING X ON A.ID=X.ID WHEN MATCHED THEN UPDATE SET A.REGISTRATO=1',
     "MERGE INTO FATTURE: the file may only UPDATE the table"),
    ('Marca', 'UPDATE OR INSERT INTO FATTURE (ID, REGISTRATO) VALUES (?, 1)',
     "UPDATE OR INSERT INTO FATTURE: the file may only UPDATE the table"),
    ('Composta', 'UPDATE %1 SET NOTE=? WHERE ID=?", t + "',
     "UPDATE <table named at run time> (maybe FATTURE): sets NOTE"),
    ('Composta', 'DELETE FROM " + t + "',
     "DELETE FROM <table named at run time> (maybe FATTURE): the file may only UPDATE the table"),
]
for chi, sql, atteso in casi:
    base = os.path.join(work, "marks_bad")
    shutil.rmtree(base, ignore_errors=True)
    write("marks_bad/posting/" + chi + ".cpp", 'void b() { q("' + sql + '"); }\n')
    found = cw.check(base, os.path.join(work, "owners3.txt"))
    if not any(f.startswith("posting/" + chi + ".cpp:1: " + atteso) for f in found):
        fail("a write outside the mark was let through (" + sql + "):\n" + "\n".join(found))
# A runtime line that names no table, or any ("*"), is a wrong list.
write("owners8.txt", "SCADCLI schedule/Scrittura.cpp\nruntime framework/Blocco.cpp *\nruntime schedule/Scrittura.cpp\n")
found = "\n".join(cw.check(os.path.join(work, "good"), os.path.join(work, "owners8.txt")))
for atteso in ["runtime framework/Blocco.cpp *: a runtime line names its tables",
               "runtime schedule/Scrittura.cpp: a runtime line names its tables"]:
    if atteso not in found:
        fail("a runtime line with no table named was let through (" + atteso + "):\n" + found)
# A statement composed at run time (db::Sql::Composta) only in a file of a
# runtime line; "runtime <file> -" names one that composes and writes no
# table it names at run time. Tests and benches compose freely.
write("owners9.txt", "SCADCLI schedule/Scrittura.cpp\nruntime schedule/Scrittura.cpp SCADCLI\n"
      "runtime journal/Letture.cpp -\nlock journal/Blocchi.cpp SCADCLI\nruntime journal/Blocchi.cpp -\n")
composte = {
    "schedule/Scrittura.cpp": 'void a() { q(db::Sql::Composta(QStringLiteral("UPDATE %1 SET PAGATO=1").arg(t))); }\n',
    "journal/Letture.cpp": 'void a() { q(db::Sql::Composta("SELECT " + colonne + " FROM SCADCLI")); }\n',
    "journal/Blocchi.cpp": 'void a() { q(db::Sql::Composta(db::rowLockStatement(t, chiavi, dove))); }\n',
    "tests/Prova.cpp": 'void a() { q(db::Sql::Composta(testo)); }\n',
    "bench/Misura.cpp": 'void a() { q(db::Sql::Composta(testo)); }\n',
    # Spoken of, not called: a comment and a literal.
    "journal/Finestra.cpp": '// never db::Sql::Composta(x) here\nvoid a() { msg("Sql::Composta(x)"); q(u"SELECT 1 FROM X"); }\n',
}
for rel, text in composte.items():
    write("composte_good/" + rel, text)
found = cw.check(os.path.join(work, "composte_good"), os.path.join(work, "owners9.txt"))
if found:
    fail("a composed statement in a file named for it was refused:\n" + "\n".join(found))
casi = [  # (file, its text, what the check says)
    ("journal/windows/PartitaForm.cpp", '#include "x.h"\n\nvoid a() {\n  q(db::Sql::Composta(testo));\n}\n',
     "journal/windows/PartitaForm.cpp:4: db::Sql::Composta: a statement composed at run time outside"),
    ("schedule/Stati.cpp", 'void a() { q(Sql::Composta(QStringLiteral("SELECT %1 FROM X").arg(c))); }\n',
     "schedule/Stati.cpp:1: db::Sql::Composta"),
    ("posting/Spazi.cpp", 'void a() {\n  q(db::Sql:: Composta (testo));\n}\n', "posting/Spazi.cpp:2: db::Sql::Composta"),
    ("journal/Letture.cpp", 'void a() { q(db::Sql::Composta("DELETE FROM " + t)); }\n',
     "journal/Letture.cpp:1: DELETE FROM <table named at run time>: the file is not named for such writes"),
]
for rel, text, atteso in casi:
    base = os.path.join(work, "composte_bad")
    shutil.rmtree(base, ignore_errors=True)
    write("composte_bad/" + rel, text)
    found = cw.check(base, os.path.join(work, "owners9.txt"))
    if not any(f.startswith(atteso) for f in found):
        fail("a composed statement outside its files was let through (" + rel + "):\n" + "\n".join(found))
# A "-" line for a file that composes nothing (or is gone) is a wrong list.
write("owners11.txt", "runtime journal/Finestra.cpp -\nruntime journal/Sparito.cpp -\n")
found = "\n".join(cw.check(os.path.join(work, "composte_good"), os.path.join(work, "owners11.txt")))
for atteso in ["runtime journal/Finestra.cpp -: the file composes no statement", "runtime journal/Sparito.cpp -: no such file"]:
    if atteso not in found:
        fail("a stale runtime line was let through (" + atteso + "):\n" + found)
write("owners10.txt", "SCADCLI schedule/Scrittura.cpp\nruntime schedule/Scrittura.cpp SCADCLI -\n")
found = "\n".join(cw.check(os.path.join(work, "good"), os.path.join(work, "owners10.txt")))
if "runtime schedule/Scrittura.cpp SCADCLI -: a runtime line names its tables" not in found:
    fail("a runtime line naming tables and \"-\" was let through:\n" + found)
# An upgrade line naming no file, or more than one, is a wrong list.
write("owners6.txt", "SCADCLI schedule/Scrittura.cpp\nupgrade schedule/ArchivioSparito.cpp\n"
      "upgrade schedule/ArchivioScadenze.cpp schedule/Altro.cpp\n")
found = "\n".join(cw.check(os.path.join(work, "good"), os.path.join(work, "owners6.txt")))
for atteso in ["upgrade schedule/ArchivioSparito.cpp: no such file", "an upgrade line is"]:
    if atteso not in found:
        fail("a wrong upgrade line was let through (" + atteso + "):\n" + found)
# A file that locks rows writes only a lock's shape, "UPDATE <t> SET <k>=<k>
# WHERE ...", on the tables its line names; a file that fills the tables it
# creates only INSERTs into tables none of the list's.
write("owners7.txt", "SCADCLI schedule/Scrittura.cpp\nlock schedule/Blocchi.cpp SCADCLI SCADFOR\n"
      "lock framework/Blocco.cpp *\ncreated querytool/Esporta.cpp\n")
write("locks_good/schedule/Blocchi.cpp",
      'void a() { const QString s = QStringLiteral("UPDATE %1 SET\\n%2=%2\\nWHERE\\n  %2=?"); q(s.arg(t, c));\n'
      '  q("UPDATE SCADFOR SET CODICEINTERNO = codiceinterno, \\"ID\\"=\\"ID\\" WHERE CODICEINTERNO=?"); }\n')
write("locks_good/framework/Blocco.cpp", 'void a() { q(db::rowLockStatement(t, chiavi, dove)); q("SELECT 1 FROM X FOR UPDATE"); }\n')
write("locks_good/querytool/Esporta.cpp", 'void a() { q("INSERT INTO " + nome + " " + sql); q("DELETE FROM " + nome); }\n')
found = cw.check(os.path.join(work, "locks_good"), os.path.join(work, "owners7.txt"))
if found:
    fail("a lock or an export of its own table was refused:\n" + "\n".join(found))
casi = [  # (file, statement, what the check says)
    ("schedule/Blocchi", 'UPDATE %1 SET PAGATO=1 WHERE CODICEINTERNO=?', "the file only locks rows"),
    ("schedule/Blocchi", 'UPDATE SCADCLI SET CODICEINTERNO=CODICEINTERNO, PAGATO=1 WHERE ID=?', "only locks rows"),
    ("schedule/Blocchi", 'UPDATE " + t + " SET " + set + " WHERE ID=?', "only locks rows"),
    ("schedule/Blocchi", 'DELETE FROM SCADCLI WHERE ID=?', "only locks rows"),
    ("schedule/Blocchi", 'UPDATE CLIENTI SET CODICE=CODICE WHERE CODICE=?', "locks rows of SCADCLI,SCADFOR only"),
    ("framework/Blocco", 'UPDATE " + t + " SET PAGATO=PAGATO+1 WHERE ID=?', "only locks rows"),
    ("querytool/Esporta", 'UPDATE " + nome + " SET A=1', "only fills work tables of its own"),
    ("querytool/Esporta", 'INSERT INTO SCADCLI (ID) VALUES (1)', "only fills work tables of its own"),
    ("querytool/Esporta", 'DELETE FROM SCADCLI', "only fills work tables of its own"),
]
for chi, sql, atteso in casi:
    base = os.path.join(work, "locks_bad")
    shutil.rmtree(base, ignore_errors=True)
    write("locks_bad/" + chi + ".cpp", 'void b() { q("' + sql + '"); }\n')
    found = cw.check(base, os.path.join(work, "owners7.txt"))
    if not any(f.startswith(chi + ".cpp:1: ") and atteso in f for f in found):
        fail("a write outside a lock or an export was let through (" + sql + "):\n" + "\n".join(found))
# A table with two owners, on one line or two, is a wrong list.
write("owners5.txt", "SCADCLI schedule/Scrittura.cpp schedule/Stati.cpp\nCLIENTI parties/Soggetti.cpp\n"
      "CLIENTI parties/Altro.cpp\n")
found = "\n".join(cw.check(os.path.join(work, "good"), os.path.join(work, "owners5.txt")))
for atteso in ["SCADCLI schedule/Scrittura.cpp schedule/Stati.cpp: a table has one owner",
               "CLIENTI parties/Altro.cpp: a table has one owner"]:
    if atteso not in found:
        fail("a table with two owners was let through (" + atteso + "):\n" + found)
# A mark for a table with no owner, or for one of its owners, is a wrong list.
write("owners4.txt", "FATTURE stock/Testate.cpp\nmark FATTURE REGISTRATO stock/Testate.cpp\n"
      "mark ORFANA REGISTRATO posting/Marca.cpp\nmark FATTURECAR posting/Marca.cpp\n")
found = "\n".join(cw.check(os.path.join(work, "good"), os.path.join(work, "owners4.txt")))
for atteso in ["mark FATTURE stock/Testate.cpp: the file is already among its owners",
               "mark ORFANA posting/Marca.cpp: the table has no owner in the list",
               "mark FATTURECAR posting/Marca.cpp: a mark line is"]:
    if atteso not in found:
        fail("a wrong mark line was let through (" + atteso + "):\n" + found)

found = cw.check(root, os.path.join(root, "schema", "owners.txt"))
if found:
    fail("the sources write tables outside their owners:\n" + "\n".join(found))
shutil.rmtree(work, ignore_errors=True)
print("ok")
