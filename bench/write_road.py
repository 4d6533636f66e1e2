#!/usr/bin/env python3
"""The write road and the start-up, timed beside sqlite3 over the same work.

Three workloads, each run by quillet and by sqlite3 in the same run, with
the median wall time of each, the ratio and the goal:

  - a script of N single-row INSERTs (default 100,000) and one COMMIT, read
    by quillet from a file with @ and by sqlite3 through .read (the peer's
    copy opens a transaction with BEGIN, which the dialect has implicitly);
  - INSERT ... SELECT of M rows (default 1,000,000) from a table of M rows
    into an empty one of the same columns, and COMMIT; a second row times
    the peer on a file in write-ahead-log mode, the engine's own journal
    mode, where every page is written twice (into the log, then into the
    file at the checkpoint), so that the two rows tell the journal's share
    from the engine's;
  - a local logon and `select 1 from dual`, against `sqlite3 :memory:
    'select 1'`.

The writes log on as the ordinary user who owns the tables, with its
password; the start-up row logs on locally (`/ as sysdba` on the
database's own host).  The peer runs on a plain SQLite file with columns of SQLite's own
types.

    bench/write_road.py [--build build/plain] [--inserts 100000] [--rows 1000000] [--repeat 5]

Needs the sqlite3 and time programs (tools/deps.sh --bench installs them).
Not a test: the figures depend on the machine.
"""
import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_million import TIME, median, run  # noqa: E402


def insert_lines(count, table):
    """The INSERT lines of the script: the literals differ, row by row."""
    return "".join(f"insert into {table} values ({i}, 'name {i}', {i % 97}.25);\n" for i in range(1, count + 1))


def timed(cmd, stdin_text, env, repeat, before=None):
    """The median wall seconds of `repeat` runs; `before` runs ahead of each
    (outside the timing) to bring the database back to its starting state."""
    times = []
    for _ in range(repeat):
        if before:
            before()
        times.append(run(cmd, stdin_text, env)[0])
    return median(times)


def bench_database(build, home):
    """A database `bench` in `home` with the user `runner`, who owns the
    tables: (the environment, the logon lines, a function that runs SQL as
    runner and stops the benchmark when it fails).  The writes run as the
    table's owner would run them: a password logon (its password check,
    about 70 ms, is in the figures) and unqualified names."""
    quillet = os.path.join(build, "quillet")
    admin = os.path.join(build, "tools", "zdladmin")
    env = dict(os.environ, ZENDAL_HOME=home, QUILLET_MESG_PATH=os.path.join(build, "msg"))
    pwfile = os.path.join(home, ".password")
    password = secrets.token_hex(12)
    with open(os.open(pwfile, os.O_WRONLY | os.O_CREAT, 0o600), "w") as fh:
        fh.write(password + "\n")
    for args in (["create", "bench"], ["add-user", "bench", "runner", "--privileges", "user"]):
        subprocess.run([admin] + args + ["--password-file", pwfile], env=env, check=True,
                       stdout=subprocess.DEVNULL)
    logon = f"connect runner/{password}@bench\nset feedback off\n"

    def quillet_sql(text):
        out = subprocess.run([quillet, "-S", "/nolog"],
                             input=(logon + "whenever sqlerror exit failure\n" + text + "\nexit\n").encode(),
                             env=env, capture_output=True)
        if out.returncode != 0:
            sys.exit(f"quillet failed: {out.stdout.decode(errors='replace')}{out.stderr.decode(errors='replace')}")

    return env, logon, quillet_sql


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/plain")
    ap.add_argument("--inserts", type=int, default=100000)
    ap.add_argument("--rows", type=int, default=1000000)
    ap.add_argument("--repeat", type=int, default=5)
    opts = ap.parse_args()
    quillet = os.path.join(opts.build, "quillet")
    sqlite3 = shutil.which("sqlite3")
    if sqlite3 is None or not os.access(TIME, os.X_OK):
        sys.exit("sqlite3 or /usr/bin/time is not installed (tools/deps.sh --bench)")
    home = tempfile.mkdtemp(prefix="quillet-bench-")
    try:
        env, logon, quillet_sql = bench_database(opts.build, home)

        peer_file = os.path.join(home, "peer.db")
        wal_file = os.path.join(home, "peer_wal.db")

        def peer_sql(text, file=peer_file):
            subprocess.run([sqlite3, file, text], env=env, check=True, stdout=subprocess.DEVNULL)

        quillet_sql("create table w (id number, name varchar2(30), amount number);\n"
                    "create table src (id number, name varchar2(30), amount number);\n"
                    "create table dst (id number, name varchar2(30), amount number);\n"
                    "insert into src with s(i) as (select 1 from dual union all select i + 1 from s "
                    f"where i < {opts.rows}) select i, 'name ' || i, MOD(i, 97) + 0.25 from s;\ncommit;")
        peer_sql("create table w (id integer, name text, amount real);"
                 "create table src (id integer, name text, amount real);"
                 "create table dst (id integer, name text, amount real);"
                 "insert into src with recursive s(i) as (select 1 union all select i + 1 from s "
                 f"where i < {opts.rows}) select i, 'name ' || i, (i % 97) + 0.25 from s;")
        peer_sql("pragma journal_mode=wal; create table src (id integer, name text, amount real);"
                 "create table dst (id integer, name text, amount real);"
                 f"attach '{peer_file}' as p; insert into src select * from p.src;", wal_file)

        script = os.path.join(home, "inserts.sql")
        with open(script, "w") as fh:
            fh.write(insert_lines(opts.inserts, "w") + "commit;\n")
        peer_script = os.path.join(home, "peer_inserts.sql")
        with open(peer_script, "w") as fh:
            fh.write("begin;\n" + insert_lines(opts.inserts, "w") + "commit;\n")

        results = []
        q = timed([quillet, "-S", "/nolog"], logon + f"@{script}\nexit\n", env, opts.repeat,
                  lambda: quillet_sql("truncate table w;"))
        p = timed([sqlite3, peer_file], f".read {peer_script}\n", env, opts.repeat,
                  lambda: peer_sql("delete from w;"))
        quillet_sql("select count(*) from w;")
        results.append((f"{opts.inserts} single-row INSERTs, one COMMIT", q, p, 2.0))

        q = timed([quillet, "-S", "/nolog"], logon + "insert into dst select * from src;\ncommit;\nexit\n",
                  env, opts.repeat, lambda: quillet_sql("truncate table dst;"))
        p = timed([sqlite3, peer_file], "insert into dst select * from src;\n", env, opts.repeat,
                  lambda: peer_sql("delete from dst;"))
        results.append((f"INSERT ... SELECT of {opts.rows} rows", q, p, 1.5))
        p = timed([sqlite3, wal_file], "insert into dst select * from src;\n", env, opts.repeat,
                  lambda: peer_sql("delete from dst;", wal_file))
        results.append(("  the same, the peer in WAL mode", q, p, None))

        q = timed([quillet, "-S", "/nolog"], "connect /@bench as sysdba\nselect 1 from dual;\nexit\n", env,
                  max(opts.repeat, 11))
        p = timed([sqlite3, ":memory:", "select 1"], "", env, max(opts.repeat, 11))
        results.append(("local logon and select 1 from dual", q, p, 1.5))

        print(f"{'workload':<44} {'quillet s':>10} {'sqlite3 s':>10} {'ratio':>6} {'goal':>5}")
        for name, q, p, goal in results:
            goal_text = f"{goal:>5.1f}" if goal is not None else f"{'-':>5}"
            print(f"{name:<44} {q:>10.3f} {p:>10.3f} {q / p:>6.2f} {goal_text}")
        print(f"times: the median wall seconds of {opts.repeat} runs (11 for the logon)")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
