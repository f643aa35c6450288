#!/usr/bin/env python3
"""The tables' writers check, run at every build.

Every table the module writes has one owner: the one source file the
owners' list (schema/owners.txt) names for it (a table given two files, on
one line or two, is a wrong list). A write statement (INSERT INTO,
UPDATE, DELETE FROM, MERGE INTO, UPDATE OR INSERT INTO) of a listed table in
any other file fails the build, and so does a write of a table the list
does not name, and a write whose table is composed at run time in a file the
list does not name for such writes ("runtime" lines, with the tables that
file may write that way).

A "mark" line ("mark <TABLE> <COLUMN>[,<COLUMN>...] <file>") lets a file
that is not the table's owner set a mark of its own on the table: the file
may only UPDATE the table, setting only those columns. The check reads the
SET list of each such statement: another column, a SET list composed at
run time, an INSERT, a DELETE, a MERGE or an UPDATE OR INSERT of the table
from that file is refused. A "runtime" line of the file may name a table a
mark line gives it: then every write of that file whose table is composed
at run time is held to the mark (an UPDATE setting only columns that each
such table's mark allows), since the check cannot tell which table it
reaches. A mark's table has an owner line, and a mark line names a file
that is not among the table's owners.

A statement's text composed at run time (db::Sql::Composta) is allowed only
in a file named on a "runtime" line: "runtime <file> -" names a file that
composes statements and writes no table whose name it composes (a read, a
write spelled whole: those are judged as any other).

A "lock" line ("lock <file> <TABLE>|* [<TABLE> ...]") names a file that
only locks rows: each of its writes must be a lock's shape, "UPDATE <table>
SET <key>=<key>[, ...] WHERE ...", readable in the file, on a table of its
line ("*": any); anything else is refused. A "created" line ("created
<file>") names a file that fills only work tables of its own, none of the
list's (the query tool's export): it may INSERT into and DELETE from a
table the list does not name (or one composed at run time) and write
nothing else. A "runtime" line names its tables: "*" there is a wrong list
(a lock or a work table has a line of its own).

An EXECUTE STATEMENT's text (in a PSQL block) is read like any statement,
its quoted fragments unquoted and joined; one whose text is known only at run
time is refused outside the database layer (platform/db/), which also makes
statements on tables its callers name (a row lock's).

The statements are read as the engine will read them:
- every file of the checkout is read, whatever its extension (the
  documentation, the build's own scripts and the folders below excepted);
- C and C++ comments are skipped; adjacent literals, literals joined by "+"
  (also through QStringLiteral, QLatin1String, QString, ...), raw strings
  across lines and ".arg(...)" with literal arguments are joined into one
  text; anything else joined in is a value known only at run time;
- in that text SQL comments ("--" up to a CR or LF, "/* */") and quoted
  values are skipped, keywords and table names are read in any case, a
  table name may be double-quoted.

A procedure, function, trigger, view or package made or changed (CREATE,
CREATE OR ALTER, RECREATE, ALTER, also inside an EXECUTE STATEMENT's text,
also a CREATE or ALTER that starts a statement with its kind composed at run
time) is refused in every file but the "upgrade" ones: what runs on the
engine's side is the schema's, made by the archive's upgrade, never by a
window or a domain's road where no check sees what it writes.

The schema's procedures, functions, triggers and package bodies (each
statement of schema/**/*.sql that makes one, the scripts read with their
SET TERM) are read like any source, as their script's: a write of one of
them is allowed only where the list names the script as the table's writer
(an owner, "mark", "runtime" or "lock" line naming "schema/<...>.sql").
The scripts' other statements (a table's DDL, the demo firm's rows) are not
read.

Not looked at (but for the schema's PSQL bodies): the schema's scripts, the tests and the benchmarks, the
stand-ins of other programs of the suite (siblings/) (EXCLUDE below), and
the files the list names one by one on "upgrade" lines ("upgrade <file>":
the archive upgrade, each area's additions to it, the demo firm's set-up),
which rewrite a table's rows once on an archive no one works on yet. An
upgrade line naming no file of the checkout is a wrong list.

Usage: check_writers.py <checkout> <owners list>
"""
import os
import re
import sys

EXCLUDE = re.compile(r"^(schema|tests|bench|siblings|cmake|scripts|build[^/]*)/")
# What is documentation or data, never a statement the program runs.
NOT_SOURCE = re.compile(r"(^|/)(README[^/]*|[^/]*\.(md|png|jpg|jpeg|gif|ico|pdf|svg|ttf|otf|xlsx|fdb|qm|ts))$",
                        re.IGNORECASE)
SQL_FILE = re.compile(r"\.sql$", re.IGNORECASE)

RUNTIME = "\x00"
DATABASE_LAYER = "platform/db/"

WRAPPERS = {"QStringLiteral", "QLatin1String", "QLatin1StringView", "QString", "QStringView",
            "QByteArray", "QByteArrayLiteral", "QLatin1Literal", "QUtf8StringView", "std::string",
            "string", "QAnyStringView", "fromLatin1", "fromUtf8", "u8", "tr", "Sql", "Composta"}

_RAW = re.compile(r'(?:u8|u|U|L)?R"([^()\\ \t\n]{0,16})\(')
_STR = re.compile(r'(?:u8|u|U|L)?"((?:\\.|[^"\\\n])*)"', re.DOTALL)
_CHR = re.compile(r"(?:u8|u|U|L)?'(?:\\.|[^'\\\n]){1,8}'")
_IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*")
_NUM = re.compile(r"[0-9][0-9A-Za-z_.']*")
_ESC = re.compile(r"\\(x[0-9A-Fa-f]+|[0-7]{1,3}|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|.)", re.DOTALL)
_SIMPLE = {"n": "\n", "r": "\r", "t": "\t", "v": "\v", "f": "\f", "a": "\a", "b": "\b", "0": "\0"}


def _unescape(body):
    def one(m):
        e = m.group(1)
        if e in _SIMPLE:
            return _SIMPLE[e]
        if e[0] == "x":
            return chr(int(e[1:], 16) % 0x110000)
        if e[0] in "uU":
            return chr(int(e[1:], 16) % 0x110000)
        if e[0].isdigit():
            return chr(int(e, 8))
        if e == "\n":  # a line continuation inside a literal
            return ""
        return e
    return _ESC.sub(one, body)


def tokens(text):
    """C++ tokens: ('s', text, line) for literals, ('i', name, line), ('p', char, line)."""
    out = []
    i, n, line = 0, len(text), 1
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            continue
        if c in " \t\r\f\v\\":
            i += 1
            continue
        if text.startswith("//", i):
            j = i
            # A comment line ended by a backslash goes on with the next line.
            while True:
                k = text.find("\n", j)
                if k < 0:
                    j = n
                    break
                if text[k - 1] == "\\" or (text[k - 1] == "\r" and text[k - 2] == "\\"):
                    j = k + 1
                    line += 1
                    continue
                j = k
                break
            i = j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
            continue
        m = _RAW.match(text, i)
        if m:
            end = text.find(")" + m.group(1) + '"', m.end())
            if end < 0:
                end = n
            out.append(("s", text[m.end():end], line))
            line += text.count("\n", i, end)
            i = end + len(m.group(1)) + 2
            continue
        m = _STR.match(text, i)
        if m:
            out.append(("s", _unescape(m.group(1)), line))
            line += text.count("\n", i, m.end())
            i = m.end()
            # A user-defined literal's suffix ("..."_s, "..."_L1) is the literal.
            s = re.match(r"_[A-Za-z0-9_]+", text[i:])
            if s:
                i += s.end()
            continue
        m = _CHR.match(text, i)
        if m:
            out.append(("c", m.group(0), line))
            i = m.end()
            continue
        if c.isdigit():
            m = _NUM.match(text, i)
            out.append(("n", m.group(0), line))
            i = m.end()
            continue
        m = _IDENT.match(text, i)
        if m:
            out.append(("i", m.group(0), line))
            i = m.end()
            continue
        out.append(("p", c, line))
        i += 1
    return out


class _Joiner:
    """Joins the literals of one expression into the text the program builds."""

    def __init__(self, toks):
        self.t = toks
        self.n = len(toks)

    def at(self, i, kind, value=None):
        return i < self.n and self.t[i][0] == kind and (value is None or self.t[i][1] == value)

    def literal(self, i):
        """A literal, adjacent literals, or a wrapper of literals: (text, next) or None."""
        if self.at(i, "s"):
            text = ""
            while self.at(i, "s"):
                text += self.t[i][1]
                i += 1
            return text, i
        if self.at(i, "i") and self.t[i][1].split("::")[-1] in WRAPPERS and self.at(i + 1, "p", "("):
            inner = self.literal(i + 2)
            if inner and self.at(inner[1], "p", ")"):
                return inner[0], inner[1] + 1
        return None

    def skip_term(self, i, stops="+,;?:"):
        """Past one operand of "+" (up to the next "+", ",", ";" or closing bracket)."""
        depth = 0
        while i < self.n:
            k, v, _ = self.t[i]
            if k == "p":
                if v in "([{":
                    depth += 1
                elif v in ")]}":
                    if depth == 0:
                        return i
                    depth -= 1
                elif depth == 0 and v in stops:
                    return i
            i += 1
        return i

    def args(self, i):
        """The arguments of a call whose "(" is at i: [(text or None)], next."""
        out = []
        i += 1
        while i < self.n and not self.at(i, "p", ")"):
            lit = self.literal(i)
            if lit and (self.at(lit[1], "p", ",") or self.at(lit[1], "p", ")")):
                out.append(lit[0])
                i = lit[1]
            else:
                out.append(None)
                i = self.skip_term(i, ",;")
            if self.at(i, "p", ";"):
                break
            if self.at(i, "p", ","):
                i += 1
        return out, i + 1

    def chains(self):
        """Every joined text, with the line where it starts."""
        out = []
        i = 0
        while i < self.n:
            lit = self.literal(i)
            if not lit:
                i += 1
                continue
            line = self.t[i][2]
            # Joined after a value known at run time ("... " + name + " SET").
            prefix = RUNTIME if i > 0 and self.at(i - 1, "p", "+") else ""
            text, i = lit
            text = prefix + text
            while True:
                if self.at(i, "p", "+"):
                    nxt = self.literal(i + 1)
                    if nxt:
                        text += nxt[0]
                        i = nxt[1]
                    else:
                        text += RUNTIME
                        i = self.skip_term(i + 1)
                    continue
                if self.at(i, "p", ".") and self.at(i + 1, "i", "arg") and self.at(i + 2, "p", "("):
                    values, i = self.args(i + 2)
                    text = _arg(text, values)
                    continue
                break
            out.append((text, line))
        return out


_PLACE = re.compile(r"%(\d{1,2})")


def _arg(text, values):
    """QString::arg: each value replaces the lowest-numbered placeholder left."""
    for v in values:
        found = [int(x) for x in _PLACE.findall(text)]
        if not found:
            break
        low = min(found)
        text = re.sub(r"%" + str(low) + r"(?!\d)", (RUNTIME if v is None else v).replace("\\", "\\\\"), text)
    return text


_SQL_COMMENT = re.compile(r"--[^\r\n]*|/\*.*?(\*/|$)", re.DOTALL)
_SQL_QUOTED = re.compile(r"'(?:[^']|'')*'")
_WRITE = re.compile(
    r"\b(update\s+or\s+insert\s+into|insert\s+into|merge\s+into|delete\s+from|update)"
    r"(?:\s+|(?=[\"\x00%]))"
    r"(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*|\x00|%\d+)",
    re.IGNORECASE)
# Words that may follow UPDATE without being a table (MERGE's "THEN UPDATE
# SET", "FOR UPDATE OF", triggers' "BEFORE UPDATE AS", ...).
_NOT_TABLES = {"SET", "OR", "OF", "WITH", "NOWAIT", "AS", "POSITION", "CASCADE", "ACTIVE", "INACTIVE"}


def writes_in(sql):
    """(what, table) of every write in a statement's text; table RUNTIME when composed."""
    return [(kw, table) for kw, table, _ in writes_with_columns(sql)]


_SET_END = re.compile(r"\b(WHERE|RETURNING|PLAN|ORDER|ROWS|SKIP|FIRST)\b", re.IGNORECASE)
_ALIAS_SET = re.compile(r"\s*(?:(?:AS\s+)?(?!SET\b)[A-Za-z_][A-Za-z0-9_$]*\s*)?SET\b", re.IGNORECASE)
_ASSIGNED = re.compile(r"\s*(?:[A-Za-z_][A-Za-z0-9_$]*\.)?(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)\s*=", re.IGNORECASE)


def set_columns(sql, at):
    """The columns an UPDATE whose table ends at `at` sets, upper case; None
    when its SET list is composed at run time or cannot be read."""
    m = _ALIAS_SET.match(sql, at)
    if not m:
        return None
    parts, depth, start, i = [], 0, m.end(), m.end()
    while i <= len(sql):
        c = sql[i] if i < len(sql) else ";"
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
            if depth < 0:
                c = ";"
        if depth <= 0 and c in ",;":
            parts.append(sql[start:i])
            start = i + 1
            if c == ";":
                break
        elif depth == 0 and c.isalpha() and (i == 0 or not (sql[i - 1].isalnum() or sql[i - 1] in "_$")):
            e = _SET_END.match(sql, i)
            if e:
                parts.append(sql[start:i])
                break
        i += 1
    cols = []
    for p in parts:
        if RUNTIME in p or re.search(r"%\d", p):
            return None
        a = _ASSIGNED.match(p)
        if not a:
            return None
        name = a.group(1)
        cols.append((name[1:-1] if name.startswith('"') else name).upper())
    return cols or None


_EXECUTE = re.compile(r"\bexecute\s+statement\b\s*\(?", re.IGNORECASE)


def executed(sql):
    """The texts an EXECUTE STATEMENT of the statement runs (a PSQL block's):
    its quoted fragments unquoted and joined ("||"), a fragment known only at run
    time (a variable, a function) as RUNTIME. The statement's text is read
    like any other; one whose first word is known only at run time cannot
    be read (RUNTIME alone stands for it)."""
    out, i, n = [], 0, len(sql)
    while i < n:
        c = sql[i]
        if c == "'":
            j = i + 1
            while j < n and not (sql[j] == "'" and sql[j + 1:j + 2] != "'"):
                j += 2 if sql[j] == "'" else 1
            i = j + 1
            continue
        if sql.startswith("--", i):
            j = sql.find("\n", i)
            i = n if j < 0 else j
            continue
        if sql.startswith("/*", i):
            j = sql.find("*/", i + 2)
            i = n if j < 0 else j + 2
            continue
        m = _EXECUTE.match(sql, i) if c in "eE" and (i == 0 or not (sql[i - 1].isalnum() or sql[i - 1] in "_$")) else None
        if not m:
            i += 1
            continue
        # The value: fragments joined by "||", up to ";", ")", "(" of its
        # parameters, INTO, WITH, ON, AS at the top level.
        j, text, depth = m.end(), "", 0
        while j < n:
            if sql[j] == "'":
                k = j + 1
                frammento = ""
                while k < n:
                    if sql[k] == "'":
                        if sql[k + 1:k + 2] == "'":
                            frammento += "'"
                            k += 2
                            continue
                        break
                    frammento += sql[k]
                    k += 1
                text += frammento
                j = k + 1
                continue
            if sql.startswith("||", j) or sql[j].isspace():
                j += 2 if sql[j] == "|" else 1
                continue
            if depth == 0 and (sql[j] in ";)" or re.match(r"(INTO|WITH|ON|AS)\b", sql[j:j + 5], re.IGNORECASE)):
                break
            if depth == 0 and sql[j] == "(" and text and not text.endswith(RUNTIME):
                break
            # A fragment known at run time: up to the next "||" at its depth.
            k = j
            while k < n:
                if sql[k] == "(":
                    depth += 1
                elif sql[k] == ")":
                    if depth == 0:
                        break
                    depth -= 1
                elif sql[k] == "'" :
                    q = sql.find("'", k + 1)
                    k = n if q < 0 else q
                elif depth == 0 and (sql.startswith("||", k) or sql[k] == ";"):
                    break
                k += 1
            text += RUNTIME
            j = k
        first = text.strip()
        out.append(RUNTIME if not first or first.startswith(RUNTIME) else text)
        i = j
    return out


def writes_with_columns(sql):
    """(what, table, columns) of every write in a statement's text: the
    columns an UPDATE sets (None: not readable), None for other writes; the
    writes of the texts its EXECUTE STATEMENTs run too, and ("EXECUTE
    STATEMENT", RUNTIME, None) for one whose text cannot be read."""
    inner = []
    for text in executed(sql):
        if text == RUNTIME:
            inner.append(("EXECUTE STATEMENT", RUNTIME, None))
        else:
            inner.extend(writes_with_columns(text))
    return _writes_with_columns(sql) + inner


_ROUTINE_KINDS = r"PROCEDURE|FUNCTION|TRIGGER|VIEW|PACKAGE(?:\s+BODY)?"
_ROUTINE = re.compile(
    r"(?<![A-Za-z0-9_$])(create\s+or\s+alter|recreate|create|alter)\s+"
    r"(?:(" + _ROUTINE_KINDS + r")(?![A-Za-z0-9_$])\s*(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*|\x00|%\d+)?|(\x00|%\d+))",
    re.IGNORECASE)


def routines_in(sql):
    """(what, name) of every procedure, function, trigger, view or package a
    statement's text makes or changes (CREATE, CREATE OR ALTER, RECREATE,
    ALTER), also in the texts its EXECUTE STATEMENTs run; the name RUNTIME
    when composed at run time, and ("<what> <kind named at run time>",
    RUNTIME) for a CREATE or ALTER whose kind is composed at run time."""
    out = []
    for text in executed(sql):
        if text != RUNTIME:
            out.extend(routines_in(text))
    flat = _SQL_COMMENT.sub(" ", _SQL_QUOTED.sub("''", sql))
    for m in _ROUTINE.finditer(flat):
        verb = " ".join(m.group(1).upper().split())
        if m.group(4) is not None:
            # Only where a statement starts: "ALTER TABLE T ALTER %1 ..."
            # changes a column.
            before = flat[:m.start()].rstrip()
            if not before or before.endswith(";"):
                out.append((verb + " <kind named at run time>", RUNTIME))
            continue
        kind = " ".join(m.group(2).upper().split())
        name = m.group(3) or RUNTIME
        if name.startswith("%"):
            name = RUNTIME
        elif name.startswith('"'):
            name = name[1:-1]
        elif name != RUNTIME:
            name = name.upper()
        out.append((verb + " " + kind, name))
    return out


_BODY_HEAD = re.compile(
    r"^\s*(?:create\s+or\s+alter|recreate|create|alter)\s+(procedure|function|trigger|package\s+body)\s+"
    r"(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*)", re.IGNORECASE)


_LEAD = re.compile(r"(?:\s+|--[^\n]*|/\*.*?(?:\*/|$))*", re.DOTALL)


def script_statements(text):
    """(statement, line) of a schema script, read as its runner reads it:
    statements ended by the terminator, which SET TERM changes."""
    out, term, start, line, first_line, i, n = [], ";", 0, 1, 1, 0, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
        if c == "'":
            j = text.find("'", i + 1)
            while j >= 0 and text[j + 1:j + 2] == "'":
                j = text.find("'", j + 2)
            j = n if j < 0 else j
            line += text.count("\n", i, j)
            i = j + 1
            continue
        if text.startswith("--", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
            continue
        if text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
            continue
        if text.startswith(term, i):
            stmt = text[start:i]
            # Its leading blanks and comments are none of it.
            lead = _LEAD.match(stmt).end()
            body = stmt[lead:]
            m = re.match(r"SET\s+TERM\s+(\S+)\s*$", body, re.IGNORECASE)
            if m:
                term = m.group(1)
            elif body.strip():
                out.append((body, first_line + stmt.count("\n", 0, lead)))
            i += len(term)
            start = i
            first_line = line
            continue
        i += 1
    return out


def psql_bodies(text):
    """(statement, line) of each procedure, function, trigger or package body
    a schema script makes: what runs on the engine's side, whose writes are
    the script's."""
    return [(s, ln) for s, ln in script_statements(text) if _BODY_HEAD.match(s)]


def _writes_with_columns(sql):
    sql = _SQL_QUOTED.sub("''", sql)
    sql = _SQL_COMMENT.sub(" ", sql)
    out = []
    for m in _WRITE.finditer(sql):
        kw = " ".join(m.group(1).upper().split())
        name = m.group(2)
        cols = set_columns(sql, m.end()) if kw == "UPDATE" else None
        if name == RUNTIME or name.startswith("%"):
            out.append((kw, RUNTIME, cols))
            continue
        if name.startswith('"'):
            name = name[1:-1]
        name = name.upper()
        if kw == "UPDATE" and name in _NOT_TABLES:
            continue
        out.append((kw, name, cols))
    return out


def read_owners(path):
    owners, runtime, marks, upgrades, locks, created, bad = {}, {}, {}, set(), {}, set(), []
    with open(path, encoding="utf-8") as f:
        for raw in f:
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            fields = line.split()
            if fields[0] == "runtime":
                # runtime <file> <TABLE> [<TABLE> ...], or runtime <file> -
                if len(fields) == 3 and fields[2] == "-":
                    runtime.setdefault(fields[1], set())
                    continue
                if len(fields) < 3 or "*" in fields[2:] or "-" in fields[2:]:
                    bad.append(f"{path}: {line}: a runtime line names its tables (\"runtime <file> <TABLE> "
                               f"[<TABLE> ...]\"); a file that locks rows has a \"lock\" line, one that fills "
                               f"only work tables of its own a \"created\" line")
                    continue
                runtime.setdefault(fields[1], set()).update(t.upper() for t in fields[2:])
                continue
            if fields[0] == "lock":
                # lock <file> <TABLE>|* [<TABLE> ...]
                if len(fields) < 3:
                    bad.append(f"{path}: {line}: a lock line is \"lock <file> <TABLE>|* [<TABLE> ...]\"")
                    continue
                locks.setdefault(fields[1], set()).update(t.upper() for t in fields[2:])
                continue
            if fields[0] == "created":
                # created <file>: one file a line.
                if len(fields) != 2:
                    bad.append(f"{path}: {line}: a created line is \"created <file>\"")
                    continue
                created.add(fields[1])
                continue
            if fields[0] == "upgrade":
                # upgrade <file>: one file a line.
                if len(fields) != 2:
                    bad.append(f"{path}: {line}: an upgrade line is \"upgrade <file>\"")
                    continue
                upgrades.add(fields[1])
                continue
            if fields[0] == "mark":
                # mark <TABLE> <COLUMN>[,<COLUMN>...] <file>
                cols = fields[2].split(",") if len(fields) == 4 else []
                if len(fields) != 4 or not all(re.fullmatch(r"[A-Za-z_][A-Za-z0-9_$]*", c) for c in cols):
                    bad.append(f"{path}: {line}: a mark line is \"mark <TABLE> <COLUMN>[,<COLUMN>...] <file>\"")
                    continue
                marks.setdefault((fields[1].upper(), fields[3]), set()).update(c.upper() for c in cols)
                continue
            # <TABLE> <file>: the table's one owner.
            table = fields[0].upper()
            if len(fields) != 2 or table in owners:
                bad.append(f"{path}: {line}: a table has one owner, on one line: \"<TABLE> <file>\"")
            owners.setdefault(table, []).extend(fields[1:])
    return Lista(owners, runtime, marks, upgrades, locks, created, bad)


class Lista(tuple):
    """What the owners' list says: owners {table: [files]}, runtime {file:
    tables}, marks {(table, file): columns}, upgrades {files}, locks {file:
    tables}, created {files}, and what is wrong with it."""

    def __new__(cls, *fields):
        return super().__new__(cls, fields)

    owners = property(lambda self: self[0])
    runtime = property(lambda self: self[1])
    marks = property(lambda self: self[2])
    upgrades = property(lambda self: self[3])
    locks = property(lambda self: self[4])
    created = property(lambda self: self[5])
    bad = property(lambda self: self[6])

    def named(self):
        """Every file a line names."""
        # A "runtime <file> -" line names a file for its composed reads only.
        files = set(self.upgrades) | {f for f, t in self.runtime.items() if t} | set(self.locks) | set(self.created)
        for fs in self.owners.values():
            files.update(fs)
        files.update(f for (_, f) in self.marks)
        return files


def source_files(root):
    for d, dirs, files in os.walk(root):
        rel_d = os.path.relpath(d, root)
        rel_d = "" if rel_d == "." else rel_d.replace(os.sep, "/") + "/"
        dirs[:] = [x for x in dirs if not x.startswith(".") and not EXCLUDE.match(rel_d + x + "/")]
        for f in files:
            rel = rel_d + f
            if f.startswith(".") or EXCLUDE.match(rel) or NOT_SOURCE.search(rel):
                continue
            yield rel


def schema_scripts(root):
    """The schema's scripts (schema/**/*.sql), as paths from the checkout's root."""
    base = os.path.join(root, "schema")
    for d, dirs, files in os.walk(base):
        dirs[:] = [x for x in dirs if not x.startswith(".")]
        for f in files:
            if SQL_FILE.search(f) and not f.startswith("."):
                yield os.path.relpath(os.path.join(d, f), root).replace(os.sep, "/")


def statements(root, rel):
    try:
        with open(os.path.join(root, rel), "rb") as f:
            data = f.read()
    except OSError:
        return []
    if b"\0" in data[:8192]:
        return []
    text = data.decode("utf-8", errors="replace")
    if not re.search(r"(?i)insert|update|delete|merge|execute|create|alter", text):
        return []
    if SQL_FILE.search(rel):
        return [(text, 1)]
    return _Joiner(tokens(text)).chains()


def composed(root, rel):
    """The lines where the file calls db::Sql::Composta (comments and
    literals skipped)."""
    try:
        with open(os.path.join(root, rel), "rb") as f:
            data = f.read()
    except OSError:
        return []
    if b"Composta" not in data or SQL_FILE.search(rel):
        return []
    toks = tokens(data.decode("utf-8", errors="replace"))
    return [t[2] for k, t in enumerate(toks)
            if t[0] == "i" and t[1].split("::")[-1] == "Composta" and k + 1 < len(toks) and toks[k + 1][0] == "p"
            and toks[k + 1][1] == "("]


def _outside_mark(kw, cols, allowed):
    """Why a write of a file that only marks the table is refused; None when it is the mark."""
    if kw != "UPDATE":
        return f"the file may only UPDATE the table (a \"mark\" line: {','.join(sorted(allowed))})"
    if cols is None:
        return "its SET list is composed at run time: the file may set only " + ",".join(sorted(allowed))
    other = [c for c in cols if c not in allowed]
    if other:
        return f"sets {','.join(other)}: the file may set only {','.join(sorted(allowed))} (a \"mark\" line)"
    return None


_SELF_SET = re.compile(
    r"\s*(?:(?:AS\s+)?(?!SET\b)[A-Za-z_][A-Za-z0-9_$]*\s*)?SET\s+"
    r"((?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*|%\d+)\s*=\s*(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*|%\d+)"
    r"(?:\s*,\s*(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*|%\d+)\s*=\s*(?:\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_$]*|%\d+))*)"
    r"\s+WHERE\b", re.IGNORECASE)


def self_assigned(sql):
    """Whether every write of the text is a row lock: "UPDATE <t> SET <k>=<k>
    [, ...] WHERE ...", each key set to itself."""
    sql = _SQL_COMMENT.sub(" ", _SQL_QUOTED.sub("''", sql))
    found = False
    for m in _WRITE.finditer(sql):
        kw = " ".join(m.group(1).upper().split())
        if kw == "UPDATE" and m.group(2).upper() in _NOT_TABLES and not m.group(2).startswith('"'):
            continue
        found = True
        s = _SELF_SET.match(sql, m.end()) if kw == "UPDATE" else None
        if not s:
            return False
        for pair in s.group(1).split(","):
            left, right = (x.strip() for x in pair.split("=", 1))
            if left.upper() != right.upper():
                return False
    return found


def _outside_lock(kw, table, text, tables):
    """Why a write of a file that only locks rows is refused; None when it is a lock."""
    if kw != "UPDATE" or not self_assigned(text):
        return ("the file only locks rows (a \"lock\" line): its statements are UPDATE <table> SET <key>=<key> "
                "WHERE ...")
    if table != RUNTIME and "*" not in tables and table not in tables:
        return f"the file locks rows of {','.join(sorted(tables))} only (a \"lock\" line)"
    return None


def check(root, owners_path):
    owners, runtime, marks, upgrades, locks, created, bad = read_owners(owners_path)
    for rel in sorted(upgrades):
        if not os.path.isfile(os.path.join(root, rel)):
            bad.append(f"{owners_path}: upgrade {rel}: no such file")
    def judge(rel, where, kw, table, cols, text, marked):
        if kw == "EXECUTE STATEMENT":
            if not rel.startswith("platform/db/"):
                bad.append(f"{where}: EXECUTE STATEMENT of a text known only at run time: neither check "
                           f"can read it (spell the statement, or leave it to the database layer)")
            return
        if rel in locks:
            why = _outside_lock(kw, table, text, locks[rel])
            if why:
                bad.append(f"{where}: {kw} {'<table named at run time>' if table == RUNTIME else table}: "
                           f"{why}")
            return
        if rel in created:
            if kw not in ("INSERT INTO", "DELETE FROM") or (table != RUNTIME and table in owners):
                bad.append(f"{where}: {kw} {'<table named at run time>' if table == RUNTIME else table}: "
                           f"the file only fills work tables of its own (a \"created\" line): an "
                           f"INSERT or a DELETE of a table none of the list's")
            return
        if table == RUNTIME:
            if rel.startswith(DATABASE_LAYER):
                # The database layer makes statements for its callers
                # (a row lock's, db::rowLockStatement) on the tables
                # they name; the run-time guard reads each as its
                # caller's.
                return
            if not runtime.get(rel):
                bad.append(f"{where}: {kw} <table named at run time>: the file is not named "
                           f"for such writes (a \"runtime\" line of the list naming its tables)")
                return
            for t, allowed in marked:
                why = _outside_mark(kw, cols, allowed)
                if why:
                    bad.append(f"{where}: {kw} <table named at run time> (maybe {t}): {why}")
            return
        if table in owners and rel in owners[table]:
            return
        if (table, rel) in marks:
            why = _outside_mark(kw, cols, marks[(table, rel)])
            if why:
                bad.append(f"{where}: {kw} {table}: {why}")
        elif table not in owners:
            bad.append(f"{where}: {kw} {table}: the table has no owner in the list")
        else:
            bad.append(f"{where}: {kw} {table}: not its owner ({', '.join(owners[table])})")

    def marked_of(rel):
        """The tables the file's run-time writes may reach that it only marks."""
        return [(t, marks[(t, rel)]) for t in sorted(runtime.get(rel, set()))
                if (t, rel) in marks and rel not in owners.get(t, [])]

    for rel in sorted(source_files(root)):
        if rel in upgrades:
            continue
        if rel not in runtime and not rel.startswith(DATABASE_LAYER):
            for line in composed(root, rel):
                bad.append(f"{rel}:{line}: db::Sql::Composta: a statement composed at run time outside the "
                           f"files the list names for it (a \"runtime\" line; \"runtime <file> -\" for one "
                           f"that writes nothing that way), or write the statement as a literal")
        marked = marked_of(rel)
        for text, line in statements(root, rel):
            where = f"{rel}:{line}"
            for kw, table, cols in writes_with_columns(text):
                judge(rel, where, kw, table, cols, text, marked)
            for what, name in routines_in(text):
                shown = what if "<" in what else what + " " + ("<named at run time>" if name == RUNTIME else name)
                bad.append(f"{where}: {shown}: a procedure, function, trigger, view or package is made "
                           f"or changed by the archive's upgrade alone (its schema script and an \"upgrade\" "
                           f"file of the list)")
    # What the schema's procedures, functions and triggers write runs on the
    # engine's side, each write its script's: the list names the script as
    # the table's writer like any source.
    for rel in sorted(schema_scripts(root)):
        marked = marked_of(rel)
        try:
            with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
                script = f.read()
        except OSError:
            continue
        for body, line in psql_bodies(script):
            for kw, table, cols in writes_with_columns(body):
                judge(rel, f"{rel}:{line}", kw, table, cols, body, marked)
    # A runtime line names what its file writes: those tables are its own,
    # or a mark of it is.
    for rel, tables in sorted(runtime.items()):
        for t in sorted(tables - {"*"}):
            if t not in owners:
                bad.append(f"{owners_path}: runtime {rel} {t}: the table has no owner in the list")
            elif rel not in owners[t] and (t, rel) not in marks:
                bad.append(f"{owners_path}: runtime {rel} {t}: not its owner ({', '.join(owners[t])})")
    # A "runtime <file> -" line stands for a file that composes statements.
    for rel in sorted(r for r, t in runtime.items() if not t):
        if not os.path.isfile(os.path.join(root, rel)):
            bad.append(f"{owners_path}: runtime {rel} -: no such file")
        elif not composed(root, rel):
            bad.append(f"{owners_path}: runtime {rel} -: the file composes no statement (db::Sql::Composta)")
    for rel in sorted(r for r in set(locks) & set(runtime) if runtime[r]):
        bad.append(f"{owners_path}: lock {rel}: a file that locks rows has no runtime line")
    for (t, rel) in sorted(marks):
        if t not in owners:
            bad.append(f"{owners_path}: mark {t} {rel}: the table has no owner in the list")
        elif rel in owners[t]:
            bad.append(f"{owners_path}: mark {t} {rel}: the file is already among its owners")
    return sorted(set(bad))


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    bad = check(argv[1], argv[2])
    if bad:
        print("Writes of a table outside its owner (call the owner's writer, or name the table's owner in "
              + argv[2] + "):\n  " + "\n  ".join(bad), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
