#!/usr/bin/env python3
"""Extracts the seed corpus of one fuzz target from the end-to-end cases.

    corpus.py TARGET OUTDIR [CASEDIR]

Reads every tests/e2e/cases/*.test, takes the scripts in it (the standard
input and the files a case writes), picks what the target reads (a whole
script, the operands of one command, a format model, one statement, one
block) and writes each distinct seed once into OUTDIR, named by its hash.
"""
import hashlib
import os
import re
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SQL_START = re.compile(r"^\s*(select|with|insert|update|delete|merge|create|alter|drop|grant|revoke|truncate|"
                       r"comment|rename|commit|rollback|savepoint|lock|declare|begin|call)\b", re.I)
BLOCK_START = re.compile(r"^\s*(declare|begin|<<|create\s+(or\s+replace\s+)?"
                         r"(editionable\s+|noneditionable\s+)?(procedure|function|package|trigger|type)\b)", re.I)
QUERY_OR_DML = re.compile(r"^\s*(select|with|insert|update|delete|merge)\b", re.I)

# Command words as the command table accepts them: the shortest form, the full one.
def command_re(shortest, full):
    forms = [full[:n] for n in range(len(shortest), len(full) + 1)]
    return re.compile(r"^\s*(" + "|".join(forms) + r")(\s+(?P<rest>.*))?$", re.I)

COMMANDS = {
    "column": [command_re("col", "column")],
    "break": [command_re("bre", "break")],
    "compute": [command_re("comp", "compute")],
    "title": [command_re("tti", "ttitle"), command_re("bti", "btitle"),
              command_re("repf", "repfooter"), command_re("reph", "repheader")],
}
MARKUP = re.compile(r"^\s*set\s+mark(u|up)?\s+(?P<rest>.*)$", re.I)
NUMBER_MODEL = re.compile(r"(?:to_char|to_number)\s*\([^,()]*,\s*'([^']*)'", re.I)
COLUMN_FORMAT = re.compile(r"\bfor(?:mat|ma|m)?\s+(\S+)", re.I)
NUMFORMAT = re.compile(r"^\s*set\s+numf(?:ormat|orma|orm|or|o)?\s+(\S+)", re.I)
DATE_MODEL = re.compile(r"to_(?:char|date|timestamp)\s*\(\s*('([^']*)'|[^,()]*)\s*,\s*'([^']*)'", re.I)
NLS_DATE = re.compile(r"nls_(?:date|timestamp)_format\s*=\s*'([^']*)'", re.I)
INSTANCE_COMMAND = re.compile(r"^\s*(startup|shutdown|recover|archive\s+log|alter\s+(database|pluggable)|"
                              r"show\s+sga)\b", re.I | re.M)
TYPE_START = re.compile(r"^\s*create\s+(or\s+replace\s+)?(editionable\s+|noneditionable\s+)?type\s+", re.I)
HTML_ON = re.compile(r"^\s*html(\s+on)?\b\s*", re.I)
STRING_LITERAL = re.compile(r"'((?:[^'\n]|'')*)'")
# Cell texts every HTML case could hold: the bytes the entity mapping
# changes, markup of its own, blanks, and text outside ASCII.
HTML_CELLS = ["a < b & c > d \"q\" 'x'", "<b>bold</b>&amp;", "   lead and trail   ", "caf\u00e9 \u00fcber \u4e2d\u6587",
              "x" * 120, ""]
NUMBER_VALUES = ["-1234.5678", "0", "98765432109876543210.5", "1e-30"]
# Models every case relies on without spelling them: the session defaults and
# a few with each kind of element, each with a text it reads.
DATE_SEEDS = ["DD-MON-RR\n01-MAR-26", "YYYY-MM-DD HH24:MI:SS\n2026-03-01 10:20:30",
              "FXDay, DDth Month YYYY\nSunday, 01st March 2026", "J SSSSS\n2461101 37230",
              "IYYY-IW-D Q WW W CC AD\n2026-09-7 1 09 1 21 AD", "HH12:MI:SS.FF3 AM TZH:TZM\n10:20:30.123 AM +01:00",
              "RM/DDD/YYYY BC\nIII/060/2026 AD", "\"at\" HH:MI FMDY\nat 10:20 SUN"]


def sections(path):
    """The script texts of one case: standard input and each file written."""
    out, current, buf = [], None, []
    with open(path, encoding="utf-8", errors="replace") as fh:
        lines = fh.read().split("\n")
    args = ""
    for line in lines:
        if line.startswith("=== "):
            if current is not None:
                out.append("\n".join(buf) + "\n")
            head = line[4:].split()
            current = head[0] in ("stdin", "file") and (head[0] == "stdin" or len(head) > 1)
            current = True if current else None
            buf = []
            continue
        if current is None and line.startswith("args:"):
            args = line[5:]
        if current is not None:
            buf.append(line)
    if current is not None:
        out.append("\n".join(buf) + "\n")
    return out, args


def statements(script):
    """Statements and blocks of a script, each without its terminator."""
    result, buf, block = [], [], False
    for line in script.split("\n"):
        stripped = line.strip()
        if not buf:
            if not SQL_START.match(line):
                continue
            block = bool(BLOCK_START.match(line))
        if block:
            if stripped == "/":
                result.append("\n".join(buf))
                buf = []
                continue
            buf.append(line)
            continue
        if stripped == "/" or stripped == "":
            if buf:
                result.append("\n".join(buf))
            buf = []
            continue
        if stripped.endswith(";"):
            buf.append(line.rstrip()[:-1])
            result.append("\n".join(buf))
            buf = []
            continue
        buf.append(line)
    if buf:
        result.append("\n".join(buf))
    return result


def seeds(target, scripts, args):
    lines = [l for s in scripts for l in s.split("\n") if l.strip()]
    stmts = [st for s in scripts for st in statements(s)]
    if target == "dispatch":
        return scripts
    if target == "lexer":
        return lines
    if target == "subst":
        return [l for l in lines if "&" in l]
    if target in COMMANDS:
        out = []
        for l in lines:
            for rx in COMMANDS[target]:
                m = rx.match(l)
                if m and m.group("rest"):
                    out.append(m.group("rest"))
        return out
    if target == "markup":
        out = [m.group("rest") for l in lines for m in [MARKUP.match(l)] if m]
        m = re.search(r"-m(?:arkup)?\s+(\"[^\"]*\"|'[^']*')", args, re.I)
        if m:
            out.append(m.group(1)[1:-1])
        return out
    if target == "types":
        defs = [TYPE_START.sub("", st, count=1).rstrip() + "\n" for st in stmts if TYPE_START.match(st)]
        return defs + (["/\n".join(defs)] if len(defs) > 1 else [])
    if target == "instance":
        return [s for s in scripts if INSTANCE_COMMAND.search(s)]
    if target == "html":
        options = {HTML_ON.sub("", m.group("rest"), count=1) for l in lines for m in [MARKUP.match(l)]
                   if m and HTML_ON.match(m.group("rest"))}
        if not options:
            return []
        cells = [c.replace("''", "'") for st in stmts for c in STRING_LITERAL.findall(st)][:6] + HTML_CELLS
        return [o + "\n" + "\n".join(cells[i:i + 3]) for o in sorted(options) for i in range(0, len(cells), 3)]
    if target == "numfmt":
        models = set(NUMBER_MODEL.findall("\n".join(lines)))
        for l in lines:
            if COMMANDS["column"][0].match(l):
                models.update(m for m in COLUMN_FORMAT.findall(l) if not re.fullmatch(r"a\d+", m, re.I))
            m = NUMFORMAT.match(l)
            if m:
                models.add(m.group(1))
        return [m.strip("'\"") + "\n" + v for m in models for v in NUMBER_VALUES]
    if target == "datefmt":
        out = []
        for m in DATE_MODEL.finditer("\n".join(lines)):
            out.append(m.group(3) + "\n" + (m.group(2) or ""))
        out += [m + "\n" for m in NLS_DATE.findall("\n".join(lines))]
        return out + DATE_SEEDS
    if target in ("sqlparse", "sqlgen"):
        return [s for s in stmts if QUERY_OR_DML.match(s)]
    if target == "statement":
        return [s for s in stmts if not BLOCK_START.match(s)] + [s for s in stmts if BLOCK_START.match(s)][:40]
    if target == "ddl":
        return [re.sub(r"^\s*create\s+", "", s, flags=re.I) for s in stmts
                if re.match(r"^\s*create\b", s, re.I) and not BLOCK_START.match(s)]
    if target == "kavel":
        return [re.sub(r"^\s*create\s+(or\s+replace\s+)?(editionable\s+|noneditionable\s+)?", "", s, flags=re.I)
                for s in stmts if BLOCK_START.match(s)]
    raise SystemExit("corpus.py: no such target: " + target)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    target, outdir = sys.argv[1], sys.argv[2]
    casedir = sys.argv[3] if len(sys.argv) > 3 else os.path.join(TOP, "tests", "e2e", "cases")
    os.makedirs(outdir, exist_ok=True)
    written = set()
    for name in sorted(os.listdir(casedir)):
        if not name.endswith(".test"):
            continue
        scripts, args = sections(os.path.join(casedir, name))
        for seed in seeds(target, scripts, args):
            data = seed.encode("utf-8")
            digest = hashlib.sha1(data).hexdigest()
            if data and digest not in written:
                written.add(digest)
                with open(os.path.join(outdir, digest), "wb") as fh:
                    fh.write(data)
    print(f"{target}: {len(written)} seeds")


if __name__ == "__main__":
    main()
