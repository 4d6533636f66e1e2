#!/usr/bin/env python3
"""Differential test of the engine's NUMBER arithmetic and expressions.

Random tables and random expressions (numgen, numdata, numtree) run through
the real `quillet` on a fresh database, and every answer is checked against
an exact decimal reference (numref, Python's decimal module: 38 significant
digits, rounded half away from zero).  Numbers compare as numbers, texts as
texts, errors by their ZDL code.

    numdiff.py --build-dir BUILD [--classes a,b|suite|all] [--cases N]
               [--seed S] [--jobs J] [--literals plain|all] [--unparsed]
               [--show K] [--list]

Each class is one family of expressions (--list names them).  A case is one
expression over every row of a table (or once from DUAL) or one query; case
i of a run always gets class i mod the number of classes and a random source
made of the seed and i alone, so `--seed S --first i --cases 1` with the same
--classes runs the same case again.  Cases of one epoch (EPOCH_CASES consecutive cases) share tables.
Value cases run many to a SELECT; one whose batch fails is run again row by
row, and a wrong answer is cut down to the smallest part of the expression
that is wrong on its own.  Each failure prints the seed and case, the SQL,
the row's values, the expected and the actual answer, and a script that
reproduces it.

--literals plain keeps the literals in expressions to whole numbers, the
usual short decimals, one-digit mantissas with an exponent and long
decimals; `all` adds any short decimal and long mantissas with exponents
(the literal class always uses every shape).  --unparsed adds the classes of
SQL the engine does not parse yet (= ANY / SOME / ALL over a subquery).

The suite (`--classes suite`, the default) runs every parsed class.

tools/numdiff runs every class for as many cases as asked (1,000,000 by
default, some minutes on four jobs) against the release build.
"""
import argparse
import csv
import multiprocessing
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from decimal import Decimal, InvalidOperation

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True   # the source tree stays as it is

import numdata as D   # noqa: E402
import numgen as G    # noqa: E402
import numref as R    # noqa: E402
import numtree as X   # noqa: E402

SUITE_EXCLUDED: list = []   # classes the engine still gets wrong, kept out of the suite

EPOCH_CASES = 400      # cases sharing one set of tables
CHUNK_CASES = 2000     # cases per quillet session
BATCH_VALUES = 16      # value expressions per SELECT
MINIMISE_PER_CLASS = 2 # failures per class and chunk cut down to their smallest part
TEST_PASSWORD = "testpw"   # the fixture database's users (test only)

HEADER = ["set markup csv on", "set numformat TM9", "set feedback off", "set heading off", "set define off"]


# --- output of a run ------------------------------------------------------------------------

ERROR_LINE = re.compile(r"^ZDL-(\d{5}):")
NUMBER_TEXT = re.compile(r"^-?(\d+\.?\d*|\.\d+)(E[+-]?\d+)?$")
MARKER = re.compile(r"^<<(\d+)>>$")


class Bad:
    """A cell that should have been a number and is not."""

    def __init__(self, text):
        self.text = text

    def __eq__(self, other):
        return False

    def __hash__(self):
        return hash(self.text)

    def __repr__(self):
        return "not a number: " + repr(self.text)


def parse_block(lines):
    """('error', code, line), ('other', lines) or ('rows', [cells])."""
    for line in lines:
        m = ERROR_LINE.match(line)
        if m:
            return ("error", int(m.group(1)), line)
    if any(line and line[0] not in '",' for line in lines):
        return ("other", lines)
    try:
        return ("rows", [next(csv.reader([line])) if line else [""] for line in lines])
    except csv.Error:
        return ("other", lines)


def split_blocks(text):
    blocks, current, stray = {}, None, []
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines:
        m = MARKER.match(line)
        if m:
            current = int(m.group(1))
            blocks[current] = []
        elif current is None:
            if line.strip():
                stray.append(line)
        else:
            blocks[current].append(line)
    return blocks, stray


def cell(text, type_):
    if text == "":
        return None
    if type_ == X.TEXT:
        return text
    if NUMBER_TEXT.match(text):
        try:
            v = Decimal(text)
        except InvalidOperation:
            return Bad(text)
        # Stored bytes shown as hex can look like "3E6236166".
        if v == 0 or R.BOTTOM <= R.EXACT.abs(v) < R.TOP:
            return v
    return Bad(text)


def sort_key(row):
    out = []
    for v in row:
        if v is None:
            out.append((0, 0))
        elif isinstance(v, Decimal):
            out.append((1, v))
        elif isinstance(v, str):
            out.append((2, v))
        else:
            out.append((3, repr(v)))
    return out


def same(want, got):
    return want is X.ANY or (want == got and type(want) is type(got))


def rows_equal(want, got):
    return len(want) == len(got) and all(len(w) == len(g) and all(same(a, b) for a, b in zip(w, g))
                                         for w, g in zip(want, got))


def show(v):
    if v is None:
        return "NULL"
    if isinstance(v, Decimal):
        return R.text(v)
    if isinstance(v, str):
        return repr(v)
    return repr(v)


def show_outcome(o):
    if o[0] == "e":
        return f"ZDL-{o[1]:05d}"
    if o[0] == "other":
        return "output: " + " | ".join(o[1])
    return show(o[1])


def check_expect(expect, block):
    """(ok, text of what came); with labels, a one-row answer names the
    columns that are wrong."""
    if block is None:
        return False, "no output at all (the session ended early)"
    parsed = parse_block(block)
    if expect.kind == "empty":
        ok = parsed[0] == "rows" and not parsed[1]
        return ok, "nothing" if ok else show_block(parsed)
    if expect.kind == "error":
        return parsed[0] == "error" and parsed[1] == expect.code, show_block(parsed)
    if parsed[0] != "rows":
        return False, show_block(parsed)
    got = [tuple(cell(c, t) for c, t in zip(r, expect.types)) + tuple(Bad(c) for c in r[len(expect.types):])
           for r in parsed[1]]
    want = list(expect.rows)
    if expect.order != "ordered":
        want.sort(key=sort_key)
        got.sort(key=sort_key)
    ok = rows_equal(want, got)
    if not ok and expect.labels and len(want) == 1 and len(got) == 1 and len(got[0]) == len(want[0]):
        return ok, "; ".join(f"{label}: expected {show(w)}, got {show(g)}"
                             for label, w, g in zip(expect.labels, want[0], got[0]) if not same(w, g))
    return ok, show_rows(got)


def show_rows(rows):
    if not rows:
        return "no rows"
    return "; ".join("(" + ", ".join(show(v) for v in r) + ")" for r in rows)


def show_block(parsed):
    if parsed[0] == "error":
        return parsed[2]
    if parsed[0] == "other":
        return "output: " + " | ".join(parsed[1])
    if not parsed[1]:
        return "nothing"
    return "; ".join("(" + ", ".join(c if c else "NULL" for c in r) + ")" for r in parsed[1])


def value_outcome(cells, type_):
    """The outcome a one-value answer stands for."""
    if cells[0] == "rows":
        rows = cells[1]
        if len(rows) != 1 or len(rows[0]) != 1:
            return ("other", [",".join(r) for r in rows] or ["no rows"])
        return ("v", cell(rows[0][0], type_))
    if cells[0] == "error":
        return ("e", cells[1])
    return ("other", cells[1])


def outcome_equal(want, got):
    if want[0] != got[0]:
        return False
    if want[0] == "e":
        return want[1] == got[1]
    return same(want[1], got[1])


# --- one session's script -------------------------------------------------------------------------

class Script:
    """Statements with a marker before each, and what each marker expects."""

    def __init__(self):
        self.lines = list(HEADER)
        self.probes = []

    def add(self, sql, probe):
        self.lines.append(f"prompt <<{len(self.probes)}>>")
        self.lines.append(sql + ";")
        self.probes.append(probe)

    def epoch(self, ep, start):
        """The epoch's tables made (start) or dropped; a failure in the FLOAT
        tables is the float class's own."""
        for s in D.setup_sql(ep) if start else D.teardown_sql(ep):
            self.add(s, ("setup", ep, s, None))
        if start and ep.with_float:
            for s in D.float_setup_sql(ep):
                self.add(s, ("setup", ep, s, "float"))

    def text(self):
        return "\n".join(self.lines + ["exit", ""])


def batch_sql(cases, source):
    items = []
    for k, c in enumerate(cases):
        s = c.sql()
        if c.alias:
            s += f" as A{k}"
        items.append(s)
    head = "select ID,\n" if source != "DUAL" else "select\n"
    return head + ",\n".join(items) + f"\nfrom {source}"


def row_sql(expr_sql, source, row_id):
    if source == "DUAL":
        return f"select {expr_sql} from DUAL"
    return f"select {expr_sql} from {source} where ID = {row_id}"


class Session:
    """A database of its own and a way to run scripts on it."""

    def __init__(self, opts, home):
        self.opts, self.home = opts, home
        os.makedirs(home, exist_ok=True)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin", "HOME": home, "ZENDAL_HOME": home, "TZ": "UTC",
            "LANG": "C", "LC_ALL": "C", "QUILLET_MESG_PATH": opts.mesg,
            "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:exitcode=99",
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=98",
        }
        subprocess.run([opts.zdladmin, "create-test", "diff", "--password-fd", "0"],
                       input=(TEST_PASSWORD + "\n").encode(), env=self.env, cwd=home, check=True,
                       stdout=subprocess.DEVNULL)
        self.runs = 0

    def run(self, script):
        self.runs += 1
        path = os.path.join(self.home, f"s{self.runs}.sql")
        with open(path, "w", encoding="utf-8") as fh:
            fh.write(script.text())
        proc = subprocess.run([self.opts.quillet, "-S", f"tester/{TEST_PASSWORD}@diff", "@" + path],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              cwd=self.home, env=self.env, timeout=3600)
        if not self.opts.keep:
            os.unlink(path)
        out = proc.stdout.decode("utf-8", errors="replace")
        blocks, stray = split_blocks(out)
        trouble = []
        if proc.returncode != 0:
            trouble.append(f"quillet exited with status {proc.returncode}")
        if proc.stderr.strip():
            trouble.append("standard error: " + proc.stderr.decode("utf-8", errors="replace")[-3000:])
        if stray:
            trouble.append("output before the first statement: " + " | ".join(stray[:5]))
        return blocks, trouble


# --- a chunk of cases --------------------------------------------------------------------------------

class Failure:
    def __init__(self, cls, index, text):
        self.cls, self.index, self.text = cls, index, text


class Failures:
    """The failure reports of a chunk: only the first `keep` of each class
    are written out (a long run counts the rest), the lowest cases first."""

    def __init__(self, keep):
        self.keep, self.items = keep, []

    def wanted(self, cls):
        return sum(1 for f in self.items if f.cls == cls) < self.keep

    def add(self, cls, index, make):
        if self.wanted(cls):
            self.items.append(make() if callable(make) else Failure(cls, index, make))


def describe_row(case, ep, row_id, columns):
    if row_id is None:
        return "", []
    rows = ep.tf_rows if case.source == "TF" else ep.rows
    texts = ep.tf_texts if case.source == "TF" else ep.texts
    k = int(row_id) - 1
    cols = [n for n in sorted(columns)]
    shown = ", ".join(f"{n}={show(rows[k][n])}" for n in cols)
    return shown, [(n, texts[k][n]) for n in cols]


def repro_value(case, ep, row_id, expr_sql, columns):
    if case.source == "DUAL":
        return [f"select {expr_sql} from DUAL;"]
    decls = [(n, ep.column_decl(n)) for n in sorted(columns)]
    _, texts = describe_row(case, ep, row_id, columns)
    t = case.source
    return [f"create table {t} (ID INTEGER" + "".join(f", {n} {d}" for n, d in decls) + ");",
            f"insert into {t} values ({int(row_id)}" + "".join(f", {D.quote(x)}" for _, x in texts) + ");",
            f"select {expr_sql} from {t};"]


def repro_query(ep, steps):
    """The tables the statements name, made as the epoch made them, and the
    statements."""
    sql = " ".join(s for s, _ in steps)
    names = set(re.findall(r"\b(T2|TF|T)\b", sql))
    out = []
    for s in D.setup_sql(ep) + (D.float_setup_sql(ep) if "TF" in names else []):
        table = re.search(r"\b(?:table|into|update) (T2|TFS|TF|T)\b", s).group(1)
        if table.rstrip("S") in names:
            out.append(s + ";")
    return out + [s + ";" for s, _ in steps]


class ValueState:
    def __init__(self, case, index):
        self.case, self.index = case, index
        self.failed_rows = {}     # row id -> got outcome
        self.pending_rows = False  # row by row still to run
        self.batch_error = None
        self.batch = [self]       # the cases of its SELECT
        self.minimise_wanted = False
        self.minimal_row = None
        self.sub_results = {}


def run_chunk(task):
    opts, start, end, classes, home = task
    session = Session(opts, home)
    epochs, cases = {}, []
    for i in range(start, end):
        e = i // EPOCH_CASES
        if e not in epochs:
            epochs[e] = D.Epoch(opts.seed, e, any(G.CLASSES[c].needs_float for c in classes))
            epochs[e].first = i
        cls = classes[i % len(classes)]
        rng = random.Random(f"{opts.seed}/{i}")
        cases.append((i, G.make_case(cls, rng, epochs[e], opts.literals)))

    failures, trouble = Failures(opts.show), []
    values = []
    script = Script()
    by_epoch = {}
    for i, c in cases:
        by_epoch.setdefault(i // EPOCH_CASES, []).append((i, c))
    for e, items in sorted(by_epoch.items()):
        ep = epochs[e]
        script.epoch(ep, True)
        batches = {}
        for i, c in items:
            if isinstance(c, G.QueryCase):
                for k, (sql, expect) in enumerate(c.steps):
                    script.add(sql, ("step", i, c, k, ep))
                continue
            st = ValueState(c, i)
            values.append((st, ep))
            outs = [o for _, o in c.expected]
            if all(o[0] == "v" for o in outs):
                batches.setdefault(c.source, []).append(st)
            elif len({o for o in outs}) == 1 and c.source != "DUAL":
                # Every row fails alike: the whole table answers that error.
                script.add(f"select {c.sql()} from {c.source}", ("whole", st))
            else:
                for rid, o in c.expected:
                    script.add(row_sql(c.sql(), c.source, rid), ("row", st, rid))
        for source, sts in batches.items():
            for k in range(0, len(sts), BATCH_VALUES):
                group = sts[k:k + BATCH_VALUES]
                for st in group:
                    st.batch = group
                script.add(batch_sql([s.case for s in group], source), ("batch", group, source))
        script.epoch(ep, False)

    passes = 0
    while script is not None:
        passes += 1
        blocks, t = session.run(script)
        trouble += t
        for n, probe in enumerate(script.probes):
            judge(probe, blocks.get(n), failures, trouble, opts)
        script = follow_up(values, epochs, classes) if passes < 4 else None

    per_class = {}
    for i, c in cases:
        per_class.setdefault(c.cls, [0, 0])[0] += 1
    unexplained = {}
    for st, ep in values:
        if st.failed_rows:
            per_class[st.case.cls][1] += 1
            failures.add(st.case.cls, st.index, lambda: report_value(st, ep, opts))
        elif st.batch_error:
            unexplained.setdefault(id(st.batch), (st.batch, st.batch_error))
    for group, err in unexplained.values():
        # A SELECT of many expressions that failed though no one of them does
        # alone: the class of its first case owns the report.
        if any(s.failed_rows for s in group):
            continue
        st = group[0]
        per_class[st.case.cls][1] += 1
        failures.add(st.case.cls, st.index,
                     f"case {st.index}: a SELECT of {len(group)} expressions failed ({err}), "
                     f"though each passes alone:\n  " + "\n  ".join(s.case.sql() for s in group))
    for i, c in cases:
        if isinstance(c, G.QueryCase) and getattr(c, "failed", False):
            per_class[c.cls][1] += 1
    return per_class, failures.items, trouble


def judge(probe, block, failures, trouble, opts):
    kind = probe[0]
    if kind == "setup":
        _, ep, sql, owner = probe
        if block is None or any(line.strip() for line in block):
            text = f"{sql}: " + (" | ".join(l for l in block if l.strip()) if block else "no output")
            if owner is None:
                trouble.append(f"setup of epoch {ep.number} failed: {text}")
            elif not any(f.cls == owner and f.index == ep.first for f in failures.items):
                failures.add(owner, ep.first, f"epoch {ep.number} (seed {opts.seed}, class {owner}): "
                                              f"its tables were not made:\n  {text}")
        return
    if kind == "step":
        _, i, case, k, ep = probe
        if getattr(case, "failed", False):
            return
        sql, expect = case.steps[k]
        ok, got = check_expect(expect, block)
        if not ok:
            case.failed = True
            failures.add(case.cls, i, lambda: report_query(i, case, k, ep, got, opts))
        return
    if kind == "batch":
        _, group, source = probe
        if block is None:
            for st in group:
                st.batch_error = "no output"
                st.pending_rows = True
            return
        parsed = parse_block(block)
        if parsed[0] != "rows":
            for st in group:
                st.batch_error = show_block(parsed)[:200]
                st.pending_rows = True
            return
        by_id = {}
        for r in parsed[1]:
            key = None if source == "DUAL" else cell(r[0], X.NUM)
            by_id[key] = r if source == "DUAL" else r[1:]
        wanted = {rid for rid, _ in group[0].case.expected}
        if set(by_id) != wanted or any(len(r) != len(group) for r in by_id.values()):
            # A value that broke the lines or the cells: the rows are run alone.
            for st in group:
                st.batch_error = "rows that do not read back: " + show_block(parsed)[:300]
                st.pending_rows = True
            return
        for k, st in enumerate(group):
            for rid, want in st.case.expected:
                got = ("v", cell(by_id[rid][k], st.case.expr.type))
                if not outcome_equal(want, got):
                    st.failed_rows.setdefault(rid, got)
        return
    if kind == "whole":
        st = probe[1]
        want = st.case.expected[0][1]
        got = value_outcome(parse_block(block), st.case.expr.type) if block is not None else ("other", ["none"])
        if not outcome_equal(want, got):
            # The rows decide which one differs.
            st.pending_rows = True
            st.batch_error = show_outcome(got)[:200]
        return
    if kind == "row":
        _, st, rid = probe
        want = dict(st.case.expected)[rid]
        got = value_outcome(parse_block(block), st.case.expr.type) if block is not None else ("other", ["none"])
        if not outcome_equal(want, got):
            st.failed_rows[rid] = got
        return
    if kind == "sub":
        _, st, node, rid, want = probe
        got = value_outcome(parse_block(block), node.type) if block is not None else ("other", ["none"])
        st.sub_results[id(node)] = (node, want, got)


def follow_up(values, epochs, classes):
    """The next script: rows of cases whose batch failed, and the parts of
    wrong expressions on the row where they are wrong."""
    script, used = Script(), {}
    minimised = {}
    for st, ep in values:
        if st.minimise_wanted:
            minimised[st.case.cls] = minimised.get(st.case.cls, 0) + 1
    work = {}
    for st, ep in values:
        c = st.case
        if st.pending_rows:
            st.pending_rows = False
            for rid, o in c.expected:
                work.setdefault(ep.number, []).append((row_sql(c.sql(), c.source, rid), ("row", st, rid)))
            continue
        if st.failed_rows and not st.minimise_wanted and minimised.get(c.cls, 0) < MINIMISE_PER_CLASS:
            minimised[c.cls] = minimised.get(c.cls, 0) + 1
            st.minimise_wanted = True
            rid = sorted(st.failed_rows, key=lambda r: (r is not None, r or 0))[0]
            st.minimal_row = rid
            row = {} if rid is None else (ep.tf_rows if c.source == "TF" else ep.rows)[int(rid) - 1]
            for node in c.expr.nodes():
                if node is c.expr or isinstance(node, (X.Col, X.Lit, X.Null)) or node.type == X.BOOL:
                    continue
                try:
                    want = X.outcome(node, row)
                except R.Undecided:
                    continue
                work.setdefault(ep.number, []).append((row_sql(node.sql(), c.source, rid),
                                                       ("sub", st, node, rid, want)))
    if not work:
        return None
    for e, items in sorted(work.items()):
        script.epoch(epochs[e], True)
        for sql, probe in items:
            script.add(sql, probe)
        script.epoch(epochs[e], False)
    return script


def report_value(st, ep, opts):
    c = st.case
    rid = st.minimal_row
    if rid not in st.failed_rows:
        rid = sorted(st.failed_rows, key=lambda r: (r is not None, r or 0))[0]
    want = dict(c.expected)[rid]
    got = st.failed_rows[rid]
    lines = [f"case {st.index} (seed {opts.seed}, class {c.cls}): {len(st.failed_rows)} of "
             f"{len(c.expected)} rows wrong",
             f"  expression: {c.sql()}" + (" (under an AS alias)" if c.alias else "")]
    where = f" on the row ID={int(rid)}" if rid is not None else ""
    shown, _ = describe_row(c, ep, rid, c.expr.columns())
    if shown:
        lines.append(f"  row ID={int(rid)}: {shown}")
    lines.append(f"  expected{where}: {show_outcome(want)}")
    lines.append(f"  got:{' ' * (len(where) + 5)}{show_outcome(got)}")
    if st.batch_error and st.batch_error != show_outcome(got):
        lines.append(f"  (with other expressions in one SELECT: {st.batch_error})")
    best = None
    for node, w, g in st.sub_results.values():
        if not outcome_equal(w, g):
            size = sum(1 for _ in node.nodes())
            if best is None or size < best[0]:
                best = (size, node, w, g)
    expr_sql, cols = c.sql(), c.expr.columns()
    if best is not None:
        _, node, w, g = best
        expr_sql, cols = node.sql(), node.columns()
        lines.append(f"  smallest wrong part: {node.sql()}")
        lines.append(f"    expected: {show_outcome(w)}")
        lines.append(f"    got:      {show_outcome(g)}")
    lines.append("  reproduce:")
    lines += ["    " + s for s in repro_value(c, ep, rid, expr_sql, cols)]
    return Failure(c.cls, st.index, "\n".join(lines))


def report_query(i, case, k, ep, got, opts):
    sql, expect = case.steps[k]
    if expect.kind == "error":
        want = f"ZDL-{expect.code:05d}"
    elif expect.kind == "empty":
        want = "nothing"
    else:
        rows = list(expect.rows)
        if expect.order != "ordered":
            rows.sort(key=sort_key)
        want = show_rows(rows) + ("" if expect.order == "ordered" else f" (as a {expect.order})")
    lines = [f"case {i} (seed {opts.seed}, class {case.cls}): statement {k + 1} of {len(case.steps)}",
             f"  sql:      {sql}", f"  expected: {want}", f"  got:      {got}", "  reproduce:"]
    lines += ["    " + s for s in repro_query(ep, case.steps[:k + 1])]
    return Failure(case.cls, i, "\n".join(lines))


# --- the run -------------------------------------------------------------------------------------------

def class_list(opts):
    names = list(G.CLASSES)
    parsed = [n for n in names if G.CLASSES[n].parsed or opts.unparsed]
    if opts.classes == "suite":
        return [n for n in parsed if n not in SUITE_EXCLUDED]
    if opts.classes == "all":
        return parsed
    chosen = [c.strip() for c in opts.classes.split(",") if c.strip()]
    unknown = [c for c in chosen if c not in G.CLASSES]
    if unknown:
        raise SystemExit(f"unknown classes: {', '.join(unknown)} (--list names them)")
    return chosen


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build-dir", help="the build tree (quillet, tools/zdladmin, msg)")
    ap.add_argument("--quillet")
    ap.add_argument("--zdladmin")
    ap.add_argument("--classes", default="suite", help="suite (default), all, or a comma-separated list")
    ap.add_argument("--cases", type=int, default=2000)
    ap.add_argument("--first", type=int, default=0, help="number of the first case")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=1)
    ap.add_argument("--literals", choices=["plain", "all"], default="plain")
    ap.add_argument("--unparsed", action="store_true", help="add the classes of SQL the engine does not parse yet")
    ap.add_argument("--show", type=int, default=3, help="failures printed per class")
    ap.add_argument("--keep", action="store_true", help="keep the scripts and databases")
    ap.add_argument("--list", action="store_true", help="name the classes and stop")
    opts = ap.parse_args()

    if opts.list:
        for n, c in G.CLASSES.items():
            tags = [] if c.parsed else ["unparsed"]
            if n in SUITE_EXCLUDED:
                tags.append("not in the suite")
            print(f"{n:16} {c.doc}" + (f" [{', '.join(tags)}]" if tags else ""))
        return 0
    build = opts.build_dir
    opts.quillet = opts.quillet or (build and os.path.join(build, "quillet"))
    opts.zdladmin = opts.zdladmin or (build and os.path.join(build, "tools", "zdladmin"))
    opts.mesg = os.path.join(build, "msg") if build else os.path.join(os.path.dirname(opts.quillet), "msg")
    for p in (opts.quillet, opts.zdladmin):
        if not p or not os.path.exists(p):
            print(f"SKIP: {p} is not built", file=sys.stderr)
            return 1
    opts.quillet, opts.zdladmin, opts.mesg = map(os.path.abspath, (opts.quillet, opts.zdladmin, opts.mesg))
    classes = class_list(opts)

    top = tempfile.mkdtemp(prefix="quillet-numdiff-")
    tasks = []
    for n, s in enumerate(range(opts.first, opts.first + opts.cases, CHUNK_CASES)):
        e = min(s + CHUNK_CASES, opts.first + opts.cases)
        tasks.append((opts, s, e, classes, os.path.join(top, f"j{n}")))
    totals, failures, trouble = {c: [0, 0] for c in classes}, [], []
    try:
        if opts.jobs > 1 and len(tasks) > 1:
            with multiprocessing.Pool(opts.jobs) as pool:
                results = pool.imap_unordered(run_chunk, tasks)
                for r in results:
                    merge(r, totals, failures, trouble)
        else:
            for t in tasks:
                merge(run_chunk(t), totals, failures, trouble)
    finally:
        if opts.keep:
            print(f"kept: {top}", file=sys.stderr)
        else:
            shutil.rmtree(top, ignore_errors=True)

    failures.sort(key=lambda f: (f.cls, f.index))
    shown = {}
    for f in failures:
        shown[f.cls] = shown.get(f.cls, 0) + 1
        if shown[f.cls] <= opts.show:
            print("FAIL " + f.text + "\n")
    for t in trouble[:20]:
        print("TROUBLE " + t)
    bad = 0
    print(f"seed {opts.seed}, cases {opts.first}..{opts.first + opts.cases - 1}, literals {opts.literals}")
    for c in classes:
        n, f = totals[c]
        bad += f
        if n or f:
            print(f"  {c:16} {n:8} cases  " + (f"{f} FAILED" if f else "ok"))
    return 1 if bad or trouble else 0


def merge(result, totals, failures, trouble):
    per_class, f, t = result
    for c, (n, k) in per_class.items():
        totals[c][0] += n
        totals[c][1] += k
    failures += f
    trouble += t


if __name__ == "__main__":
    sys.exit(main())
