#!/usr/bin/env python3
"""The write verbs' check, run at every build beside the compiles.

A write is spelled where writes belong: a string literal that holds a write
verb of SQL (INSERT, UPDATE, DELETE, MERGE, in any case) or EXECUTE
STATEMENT may stand only in a file the owners' list (schema/owners.txt)
names, on any of its lines (a table's owner, a "runtime", "mark", "lock" or
"upgrade" line), and in the database layer (platform/db/). Anywhere else of
the production code the build fails, naming the file and line. The tests,
the benchmarks, the schema and the stand-ins of other programs are outside
the rule.

The literals are read after the preprocessor, as the compiler sees them:
each production source is preprocessed with its own compile command (from
compile_commands.json), so that a macro, a stringized argument or a header
hides nothing; the literals of every file of the checkout the source
reaches are read, each named with its own file and line. Adjacent literals,
literals joined by "+" and ".arg" with literal arguments are read joined as
well (the writers check's reading, cmake/check_writers.py).

The verb counts as a word (no letter, digit, "_" or "$" beside it) where the
literal reads as statement text, that is unless:
- it is a SELECT's lock: FOR UPDATE followed by nothing, OF, NOWAIT, WITH,
  SKIP, ")" or ";";
- it is prose: a message such as "Delete the row?" or "Update the totals
  now". The tell is what follows the verb in the literal (blanks and SQL
  comments skipped): INSERT and MERGE read as statement text unless a plain
  word other than INTO follows, DELETE unless a plain word other than FROM
  follows, UPDATE unless two plain words follow neither of which is SET
  (nor OR: UPDATE OR INSERT). So a verb alone, a verb before a placeholder,
  a table name, a quote or the end of the literal always counts: such a
  literal is a fragment of a statement being composed.
EXECUTE STATEMENT always counts.

A procedure's, function's, trigger's, view's or package's DDL (CREATE, CREATE
OR ALTER, RECREATE, ALTER followed by its kind; or a CREATE or ALTER that
starts a statement followed by nothing or a placeholder: its kind composed)
stands only in the "upgrade" files of the list: what runs on the engine's
side is made by the archive's upgrade alone, not by a table's owner.

Each source's result is kept (in the cache folder) until the source or a
header of the checkout it reached changes, or its compile command or the
checks change. The check reads the sources alone and waits for no object:
a file that does not compile (a header not found, a statement's type
refusing a run-time text) stops no other file's reading, and one build
names every offender.

Usage: check_verbs.py <checkout> <owners list> <compile_commands.json> <cache folder>
"""
import concurrent.futures
import hashlib
import importlib.util
import json
import os
import re
import shlex
import subprocess
import sys

_here = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("check_writers", os.path.join(_here, "check_writers.py"))
cw = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(cw)

# Outside the rule: what is not the module's production code.
OUTSIDE = re.compile(r"^(schema|tests|bench|siblings|cmake|scripts|build[^/]*)/")
DATABASE_LAYER = "platform/db/"
# What names a routine's DDL among a source's findings: it stands only in the
# "upgrade" files.
ROUTINE_MARK = "(a routine's or a view's DDL: the archive's upgrade alone)"
# The checks' own text is part of each kept result's key.
_CHECKS = hashlib.sha1(b"".join(open(os.path.join(_here, f), "rb").read()
                                for f in ("check_verbs.py", "check_writers.py"))).hexdigest()

_W = r"A-Za-z0-9_$"
_VERB = re.compile(r"(?<![" + _W + r"])(update|insert|delete|merge)(?![" + _W + r"])|"
                   r"(?<![" + _W + r"])execute\s+statement(?![" + _W + r"])", re.IGNORECASE)
_BLANK = re.compile(r"(?:\s+|--[^\r\n]*|/\*.*?(?:\*/|$))*", re.DOTALL)
_WORD = re.compile(r"[A-Za-z]+(?![" + _W + r"\"%'{}\x00])")
_LOCK_NEXT = re.compile(r"(OF|NOWAIT|WITH|SKIP)(?![" + _W + r"])|[);]|$", re.IGNORECASE)


def _next_word(text, at):
    """The plain word after `at` (blanks and comments skipped), upper-cased,
    with where it ends; None when what follows is no plain word (the end, a
    placeholder, a quote, a sign, a name with digits...)."""
    at = _BLANK.match(text, at).end()
    m = _WORD.match(text, at)
    if not m:
        return None, at
    return m.group(0).upper(), m.end()


def verb_of(text):
    """The first write verb the literal's text holds as statement text, or None."""
    for m in _VERB.finditer(text):
        verb = " ".join(m.group(0).upper().split())
        if verb == "EXECUTE STATEMENT":
            return verb
        if verb == "UPDATE":
            before = text[:m.start()].rstrip()
            before = re.sub(r"/\*.*?\*/\s*$", "", before, flags=re.DOTALL).rstrip()
            if re.search(r"(?<![" + _W + r"])FOR$", before, re.IGNORECASE):
                after = _BLANK.match(text, m.end()).end()
                if _LOCK_NEXT.match(text, after):
                    continue
        word, at = _next_word(text, m.end())
        if word is None:
            return verb
        if verb in ("INSERT", "MERGE") and word != "INTO":
            continue
        if verb == "DELETE" and word != "FROM":
            continue
        if verb == "UPDATE" and word not in ("SET", "OR"):
            second, _ = _next_word(text, at)
            if second is not None and second != "SET":
                third, _ = _next_word(text, _)
                if third != "SET":
                    continue
        return verb
    return None


_DDL = re.compile(r"(?<![" + _W + r"])(create\s+or\s+alter|recreate|create|alter)(?![" + _W + r"])", re.IGNORECASE)
_KIND = re.compile(r"(PROCEDURE|FUNCTION|TRIGGER|VIEW|PACKAGE)(?![" + _W + r"])", re.IGNORECASE)
_PLACEHOLDER = re.compile(r"%\d|$")


def routine_ddl_of(text):
    """The first DDL of a procedure, function, trigger, view or package the
    literal's text holds ("CREATE OR ALTER TRIGGER"), or None. A CREATE or
    ALTER that starts a statement and is followed by nothing or by a
    placeholder counts too ("<verb> <kind composed>"): its kind is composed at
    run time."""
    for m in _DDL.finditer(text):
        verb = " ".join(m.group(1).upper().split())
        at = _BLANK.match(text, m.end()).end()
        k = _KIND.match(text, at)
        if k:
            return verb + " " + k.group(1).upper()
        before = re.sub(r"/\*.*?\*/", " ", text[:m.start()], flags=re.DOTALL).strip()
        if (not before or before.endswith(";")) and _PLACEHOLDER.match(text, at):
            return verb + " <kind composed>"
    return None


def allowed_files(owners_path):
    """The files the owners' list names, on any of its lines."""
    return cw.read_owners(owners_path).named()


_MARKER = re.compile(r'^#\s*(?:line\s+)?(\d+)\s+"((?:\\.|[^"\\])*)"')


class Checkout:
    def __init__(self, root):
        self.root = os.path.realpath(root)
        self._seen = {}

    def relative(self, path, directory):
        """The file's place in the checkout ("ledger/X.h"), or None."""
        key = (path, directory)
        if key not in self._seen:
            p = path if os.path.isabs(path) else os.path.join(directory, path)
            real = os.path.realpath(p)
            rel = None
            if real.startswith(self.root + os.sep):
                rel = os.path.relpath(real, self.root).replace(os.sep, "/")
            self._seen[key] = rel
        return self._seen[key]


def segments(output, checkout, directory):
    """(file, first line, text) of each stretch of the preprocessed output
    that comes from one file of the checkout."""
    out = []
    rel, line, lines, start = None, 1, [], 1
    for raw in output.split("\n"):
        m = _MARKER.match(raw) if raw.startswith("#") else None
        if m:
            if rel is not None and lines:
                out.append((rel, start, "\n".join(lines)))
            name = m.group(2).encode().decode("unicode_escape")
            rel = None if name.startswith("<") else checkout.relative(name, directory)
            line = start = int(m.group(1))
            lines = []
            continue
        if rel is not None:
            lines.append(raw)
        line += 1
    if rel is not None and lines:
        out.append((rel, start, "\n".join(lines)))
    return out


def literals(text):
    """(text, line) of every literal and every joined text of a stretch."""
    toks = cw.tokens(text)
    out = [(v, ln) for k, v, ln in toks if k == "s"]
    out += cw._Joiner(toks).chains()
    return out


def verbs(output, checkout, directory):
    """"<file>:<line>: <verb> in "<literal>"" of every literal of a file of
    the checkout (the database layer and what is outside the rule apart)
    that holds a write verb as statement text."""
    found, routines = {}, {}
    for rel, start, text in segments(output, checkout, directory):
        if rel.startswith(DATABASE_LAYER) or OUTSIDE.match(rel):
            continue
        if not re.search(r"(?i)update|insert|delete|merge|execute|create|alter", text):
            continue
        for lit, ln in literals(text):
            spelled = lit.replace(cw.RUNTIME, " %0 ")
            ddl = routine_ddl_of(spelled)
            if ddl:
                shown = " ".join(lit.replace(cw.RUNTIME, "<...>").split())[:80]
                routines[f"{rel}:{start + ln - 1}"] = (ddl, shown)
            verb = verb_of(spelled)
            if verb:
                shown = " ".join(lit.replace(cw.RUNTIME, "<...>").split())[:80]
                where = f"{rel}:{start + ln - 1}"
                if len(shown) > len(found.get(where, ("", ""))[1]):
                    found[where] = (verb, shown)
    return ({f"{where}: {verb} in \"{shown}\"" for where, (verb, shown) in found.items()}
            | {f"{where}: {ddl} {ROUTINE_MARK} in \"{shown}\"" for where, (ddl, shown) in routines.items()})


def preprocess_command(entry):
    """The source's compile command, made to preprocess only (to stdout)."""
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-MT", "-MF", "-MQ"):
            skip = True
        elif a not in ("-c", "-MD", "-MMD"):
            out.append(a)
    if os.path.basename(out[0]) in ("ccache", "sccache"):
        out = out[1:]
    return out[:1] + ["-E"] + out[1:]


def stamps(output, checkout, directory):
    """{file: "mtime size"} of every file of the checkout the preprocessed
    output came from (the source and the headers it reached)."""
    out = {}
    for raw in output.split("\n"):
        if not raw.startswith("#"):
            continue
        m = _MARKER.match(raw)
        if not m:
            continue
        name = m.group(2).encode().decode("unicode_escape")
        if name.startswith("<"):
            continue
        rel = checkout.relative(name, directory)
        if rel is not None and rel not in out:
            out[rel] = stamp(os.path.join(checkout.root, rel))
    return out


def stamp(path):
    try:
        st = os.stat(path)
        return f"{st.st_mtime_ns} {st.st_size}"
    except OSError:
        return "-"


def check_one(entry, checkout, cache):
    """The verbs of one source and of the checkout's headers it reads: kept
    from the last run while its command is the same and none of the files
    it was read from has changed. The check reads sources, never objects: it
    waits for no compile, so a file that does not compile leaves every other
    file's verbs named in the same build."""
    directory = entry["directory"]
    rel = checkout.relative(entry["file"], directory)
    cmd = preprocess_command(entry)
    key = hashlib.sha1(("\0".join(cmd) + "\0" + _CHECKS).encode()).hexdigest()
    kept = os.path.join(cache, rel.replace("/", "__") + ".txt")
    try:
        with open(kept, encoding="utf-8") as f:
            first, files, rest = (f.read().split("\n", 2) + ["", ""])[:3]
        if first == key and files.startswith("files\t"):
            read = json.loads(files[len("files\t"):])
            if read and all(stamp(os.path.join(checkout.root, r)) == s for r, s in read.items()):
                return [x for x in rest.split("\n") if x]
    except (OSError, ValueError):
        pass
    run = subprocess.run(cmd, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if run.returncode != 0:
        return [f"the preprocessor failed on {rel}: {run.stderr.decode(errors='replace')[:400]}"]
    output = run.stdout.decode("utf-8", errors="replace")
    found = sorted(verbs(output, checkout, directory))
    with open(kept + ".tmp", "w", encoding="utf-8") as f:
        f.write(key + "\nfiles\t" + json.dumps(stamps(output, checkout, directory)) + "\n"
                + "".join(x + "\n" for x in found))
    os.replace(kept + ".tmp", kept)
    return found


def check(root, owners_path, database, cache, jobs=None):
    checkout = Checkout(root)
    allowed = allowed_files(owners_path)
    upgrades = cw.read_owners(owners_path).upgrades
    os.makedirs(cache, exist_ok=True)
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)
    todo, seen = [], set()
    for e in entries:
        rel = checkout.relative(e["file"], e["directory"])
        if rel is None or OUTSIDE.match(rel) or rel in seen:
            continue
        seen.add(rel)
        todo.append(e)
    if jobs is None:
        jobs = int(os.environ.get("QUADREL_JOBS") or 0) or len(os.sched_getaffinity(0))
    found = set()
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for r in pool.map(lambda e: check_one(e, checkout, cache), todo):
            found.update(x for x in r
                         if x.split(":", 1)[0] not in (upgrades if ROUTINE_MARK in x else allowed))
    return sorted(found)


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    bad = check(argv[1], argv[2], argv[3], argv[4])
    if bad:
        print("Write verbs outside the files the owners' list names (call the owner's writer; statement text "
              "stands only in " + argv[2] + "'s files and in the database layer):\n  " + "\n  ".join(bad),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
