#!/usr/bin/env python3
"""Kavel loops timed beside the same loops in Python.

Two rows, each run in one go and printed with both figures and their ratio:

  arithmetic  a block of N iterations of exact decimal arithmetic, a
              condition and an assignment (NUMBER variables), beside the
              same loop over Python's decimal module at 38 digits of
              precision; both print the final value, which must agree.
  insert      a block of N single-row INSERTs (a NUMBER and a VARCHAR2
              column) and one COMMIT, beside the same loop through Python's
              sqlite3 module into a file database, one commit at the end.

Each program runs as a process of its own, at N iterations and at none; the
per-iteration figure is the difference over N, so that start-up (logon,
interpreter start, the block's compile) is taken off.  Times are medians of
--repeat runs.  The totals are printed as well.

    bench/kavel_loops.py [--build build/plain] [--iterations 100000] [--repeat 5]

Goals: the arithmetic loop within 3x of Python's decimal per iteration; the
INSERT loop within 2x of Python's sqlite3 module.  Not a test: the figures
depend on the machine.
"""
import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time

ARITHMETIC_BLOCK = """declare
  x number := 0;
begin
  for i in 1 .. {n} loop
    x := x + i * 2 - mod(i, 7) / 4;
    if x > 1000000 then
      x := x - 1000000;
    end if;
  end loop;
  dbms_output.put_line(x);
end;
/
"""

ARITHMETIC_PY = """
import sys
from decimal import Decimal, getcontext
getcontext().prec = 38
n = int(sys.argv[1])
x = Decimal(0)
for i in range(1, n + 1):
    d = Decimal(i)
    x = x + d * 2 - (d % 7) / 4
    if x > 1000000:
        x = x - 1000000
# The server's text of a number: no trailing zeros, no leading zero.
t = format(x.normalize(), 'f') if x != 0 else '0'
if t.startswith('0.'):
    t = t[1:]
elif t.startswith('-0.'):
    t = '-' + t[2:]
print(t)
"""

INSERT_BLOCK = """begin
  for i in 1 .. {n} loop
    insert into t values (i, 'row ' || i);
  end loop;
  commit;
end;
/
"""

INSERT_PY = """
import sqlite3, sys
n = int(sys.argv[1])
con = sqlite3.connect(sys.argv[2])
con.execute('drop table if exists t')
con.execute('create table t (a integer, b text)')
con.commit()
for i in range(1, n + 1):
    con.execute('insert into t values (?, ?)', (i, 'row ' + str(i)))
con.commit()
print(con.execute('select count(*) from t').fetchone()[0])
"""


def timed(cmd, stdin_text, env):
    """Wall seconds of one run and its standard output."""
    start = time.monotonic()
    proc = subprocess.run(cmd, input=stdin_text.encode(), env=env, capture_output=True)
    elapsed = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({proc.returncode}): {proc.stderr.decode(errors='replace')}")
    return elapsed, proc.stdout.decode(errors="replace")


def median(values):
    values = sorted(values)
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def last_line(text):
    lines = [l.strip() for l in text.splitlines() if l.strip()]
    return lines[-1] if lines else ""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/plain")
    ap.add_argument("--iterations", type=int, default=100000)
    ap.add_argument("--repeat", type=int, default=5)
    opts = ap.parse_args()
    quillet = os.path.join(opts.build, "quillet")
    admin = os.path.join(opts.build, "tools", "zdladmin")
    python = sys.executable
    home = tempfile.mkdtemp(prefix="quillet-bench-")
    try:
        env = dict(os.environ, ZENDAL_HOME=home, QUILLET_MESG_PATH=os.path.join(opts.build, "msg"))
        password = secrets.token_hex(12)
        pwfile = os.path.join(home, ".password")
        with open(os.open(pwfile, os.O_WRONLY | os.O_CREAT, 0o600), "w") as fh:
            fh.write(password + "\n")
        for args in (["create", "bench"], ["add-user", "bench", "runner", "--privileges", "user"]):
            subprocess.run([admin] + args + ["--password-file", pwfile], env=env, check=True,
                           stdout=subprocess.DEVNULL)
        login = f"connect runner/{password}@bench\nset feedback off serveroutput on\n"
        peer_db = os.path.join(home, "peer.db")
        n = opts.iterations

        def kavel(block, iterations, before=""):
            return timed([quillet, "-S", "/nolog"], login + before + block.format(n=iterations) + "exit\n", env)

        def peer(script, iterations):
            return timed([python, "-c", script, str(iterations), peer_db], "", env)

        fresh_table = "drop table t;\ncreate table t (a number, b varchar2(30));\n"
        subprocess.run([quillet, "-S", "/nolog"], input=(login + "create table t (a number, b varchar2(30));\nexit\n")
                       .encode(), env=env, check=True, stdout=subprocess.DEVNULL)
        rows = []
        for name, block, script, before in (("arithmetic", ARITHMETIC_BLOCK, ARITHMETIC_PY, ""),
                                            ("insert", INSERT_BLOCK, INSERT_PY, fresh_table)):
            runs = {}
            outputs = {}
            for who, run in (("kavel", lambda k: kavel(block, k, before)), ("python", lambda k: peer(script, k))):
                for iterations in (0, n):
                    times = []
                    for _ in range(opts.repeat):
                        t, out = run(iterations)
                        times.append(t)
                    runs[(who, iterations)] = median(times)
                    outputs[(who, iterations)] = last_line(out)
            if name == "arithmetic" and outputs[("kavel", n)] != outputs[("python", n)]:
                sys.exit(f"the loops disagree: Kavel {outputs[('kavel', n)]!r}, Python {outputs[('python', n)]!r}")
            if name == "insert":
                count = subprocess.run([quillet, "-S", "/nolog"], input=(login + "select count(*) from t;\nexit\n")
                                       .encode(), env=env, check=True, capture_output=True).stdout.decode()
                if str(n) not in count.split():
                    sys.exit(f"the Kavel loop left {count.strip()!r} rows, not {n}")
            k_total, p_total = runs[("kavel", n)], runs[("python", n)]
            k_iter = (runs[("kavel", n)] - runs[("kavel", 0)]) / n * 1e6
            p_iter = (runs[("python", n)] - runs[("python", 0)]) / n * 1e6
            rows.append((name, k_total, p_total, k_iter, p_iter))
        print(f"{'loop':<11} {'Kavel s':>9} {'Python s':>9} {'ratio':>6} {'Kavel us/it':>12} {'Python us/it':>13} "
              f"{'ratio':>6}")
        for name, k_total, p_total, k_iter, p_iter in rows:
            print(f"{name:<11} {k_total:>9.3f} {p_total:>9.3f} {k_total / p_total:>6.2f} {k_iter:>12.2f} "
                  f"{p_iter:>13.2f} {k_iter / p_iter if p_iter > 0 else 0:>6.2f}")
        print(f"{n} iterations; times: the median of {opts.repeat} runs; per iteration: start-up taken off "
              "(the run of no iterations)")
        print("peers: arithmetic over Python's decimal at 38 digits, insert through Python's sqlite3 module")
        print("goals (per iteration): arithmetic ratio <= 3.0, insert ratio <= 2.0")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
