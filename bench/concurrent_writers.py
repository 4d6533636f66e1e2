#!/usr/bin/env python3
"""Eight writers at once, timed beside eight sqlite3 processes doing the same.

Makes a database with the users W1..W8, each with a table OWN in its own
schema, and the user HUB with a table SHARED that everyone may write.  Then
eight quillet processes start together, writer i inserting N rows into its
OWN and N rows into HUB.SHARED, one statement a row, either with a COMMIT
every 100 rows or in one transaction for the whole run.  The peer is eight
sqlite3 processes with the same statements over the same layout: a file of
its own for each writer and one shared file it attaches, in WAL mode with a
5 s busy timeout (the engine's default lock wait is 5 s too).

Prints, for each way of committing, both wall times (the median of the
repeats), their ratio, the errors each side reported and whether every row
landed; then the processor time of each side's processes (their user and
system time, the median of the repeats) and its ratio.  The writers of the
shared table take its lock in turn, so a side's wall time cannot fall below
its processor time spent holding that lock: where the two ratios are alike,
what is left is the cost of a statement, not of the waiting.  --lock-wait
sets both sides' lock wait (lock_wait_ms, and sqlite3's .timeout): a short
one shows whether a writer that commits every few rows is passed over until
its wait runs out (with one transaction per session a writer waits for whole
sessions, so a short wait fails there on both sides).

    bench/concurrent_writers.py [--build build/release] [--rows 10000] [--repeat 3]
                                [--writers 8] [--every 100] [--lock-wait 5000]

Needs the sqlite3 program (tools/deps.sh --bench installs it).  Not a test:
the figures depend on the machine.
"""
import argparse
import os
import resource
import secrets
import shutil
import subprocess
import sys
import tempfile
import time


def median(values):
    values = sorted(values)
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def statements(writer, rows, every, own, shared, begin):
    """The script of one writer: its rows, a commit every `every` rows (0:
    one transaction), `begin` before each transaction (sqlite3 needs one)."""
    out = [begin] if begin else []
    for n in range(1, rows + 1):
        out.append(f"insert into {own} values ({n});")
        out.append(f"insert into {shared} values ({writer}, {n});")
        if every and n % every == 0:
            out.append("commit;")
            if begin and n < rows:
                out.append(begin)
    if not every or rows % every:
        out.append("commit;")
    return "\n".join(out) + "\n"


def run_all(commands, workdir, env):
    """Starts every (argv, stdin text) at once, each reading its script from
    a file and writing to files (a pipe left unread would stall it); the
    wall time until the last ends, the processor time they took together,
    and each one's output and error text."""
    files = []
    for k, (argv, text) in enumerate(commands):
        script = os.path.join(workdir, f"script{k}.sql")
        with open(script, "w") as fh:
            fh.write(text)
        files.append((script, os.path.join(workdir, f"out{k}.txt"), os.path.join(workdir, f"err{k}.txt")))
    handles = [(open(i), open(o, "w"), open(e, "w")) for i, o, e in files]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    procs = [subprocess.Popen(argv, stdin=i, stdout=o, stderr=e, env=env)
             for (argv, _), (i, o, e) in zip(commands, handles)]
    for p in procs:
        p.wait()
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    outs = []
    for (i, o, e), (_, out, err) in zip(handles, files):
        for h in (i, o, e):
            h.close()
        with open(out, errors="replace") as fo, open(err, errors="replace") as fe:
            outs.append((fo.read(), fe.read()))
    return wall, cpu, outs


def count(sqlite3, path, table, env):
    return int(subprocess.run([sqlite3, path, f"select count(*) from {table};"], env=env, check=True,
                              capture_output=True, text=True).stdout.strip() or 0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--rows", type=int, default=10000)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--writers", type=int, default=8)
    ap.add_argument("--every", type=int, default=100)
    ap.add_argument("--lock-wait", type=int, default=5000, help="milliseconds, both sides")
    opts = ap.parse_args()
    quillet = os.path.join(opts.build, "quillet")
    admin = os.path.join(opts.build, "tools", "zdladmin")
    sqlite3 = shutil.which("sqlite3")
    if sqlite3 is None:
        sys.exit("sqlite3 is not installed (tools/deps.sh --bench)")
    home = tempfile.mkdtemp(prefix="quillet-bench-")
    try:
        env = dict(os.environ, ZENDAL_HOME=home, QUILLET_MESG_PATH=os.path.join(opts.build, "msg"))
        password = secrets.token_hex(12)
        pwfile = os.path.join(home, ".password")
        with open(os.open(pwfile, os.O_WRONLY | os.O_CREAT, 0o600), "w") as fh:
            fh.write(password + "\n")
        writers = range(1, opts.writers + 1)
        results = []
        for every, name in ((opts.every, f"COMMIT every {opts.every} rows"), (0, "one transaction per session")):
            ours, peers, our_cpu, peer_cpu, our_errors, peer_errors, first = [], [], [], [], 0, 0, ""
            our_rows = peer_rows = True
            for _ in range(opts.repeat):
                # A fresh database and fresh peer files for every run.
                dbdir = os.path.join(home, "dbs", "bench")
                shutil.rmtree(dbdir, ignore_errors=True)
                adds = [["create", "bench"], ["add-user", "bench", "hub", "--privileges", "user"]]
                adds += [["add-user", "bench", f"w{i}", "--privileges", "user"] for i in writers]
                for args in adds:
                    subprocess.run([admin] + args + ["--password-file", pwfile], env=env, check=True,
                                   stdout=subprocess.DEVNULL)
                subprocess.run([admin, "set-parameter", "bench", "lock_wait_ms", str(opts.lock_wait)], env=env,
                               check=True, stdout=subprocess.DEVNULL)
                setup = (f"connect hub/{password}@bench\nset feedback off\n"
                         "create table shared (w number, n number);\n"
                         "grant insert, select on shared to public;\n")
                for i in writers:
                    setup += f"connect w{i}/{password}@bench\ncreate table own (n number);\n"
                subprocess.run([quillet, "-S", "/nolog"], input=(setup + "exit\n").encode(), env=env, check=True,
                               stdout=subprocess.DEVNULL)
                peerdir = os.path.join(home, "peer")
                shutil.rmtree(peerdir, ignore_errors=True)
                os.mkdir(peerdir)
                shared_file = os.path.join(peerdir, "shared.db")
                subprocess.run([sqlite3, shared_file, "pragma journal_mode=wal;",
                                "create table shared (w integer, n integer);"], env=env, check=True,
                               stdout=subprocess.DEVNULL)
                for i in writers:
                    subprocess.run([sqlite3, os.path.join(peerdir, f"w{i}.db"), "pragma journal_mode=wal;",
                                    "create table own (n integer);"], env=env, check=True, stdout=subprocess.DEVNULL)

                commands = [([quillet, "-S", "/nolog"],
                             f"connect w{i}/{password}@bench\nset feedback off\n" +
                             statements(i, opts.rows, every, "own", "hub.shared", None) + "exit\n")
                            for i in writers]
                wall, cpu, outs = run_all(commands, home, env)
                ours.append(wall)
                our_cpu.append(cpu)
                our_errors += sum(o.count("ZDL-") for o, _ in outs)
                for o, _ in outs:
                    if not first and "ZDL-" in o:
                        first = o[o.index("ZDL-"):].split("\n")[0]
                commands = [([sqlite3, "-bail", os.path.join(peerdir, f"w{i}.db")],
                             f".timeout {opts.lock_wait}\n" f"attach '{shared_file}' as s;\n" +
                             statements(i, opts.rows, every, "own", "s.shared", "begin;"))
                            for i in writers]
                wall, cpu, outs = run_all(commands, home, env)
                peers.append(wall)
                peer_cpu.append(cpu)
                peer_errors += sum(e.count("rror") for _, e in outs)
                for _, e in outs:
                    if not first and "rror" in e:
                        first = "sqlite3: " + e.strip().split("\n")[0]

                zdb = os.path.join(dbdir, "{}.zdb")
                our_rows = our_rows and count(sqlite3, zdb.format("HUB"), "shared", env) == opts.rows * len(writers)
                peer_rows = peer_rows and count(sqlite3, shared_file, "shared", env) == opts.rows * len(writers)
                for i in writers:
                    our_rows = our_rows and count(sqlite3, zdb.format(f"W{i}"), "own", env) == opts.rows
                    peer_rows = peer_rows and count(sqlite3, os.path.join(peerdir, f"w{i}.db"), "own", env) == opts.rows
            results.append((name, median(ours), median(peers), our_errors, peer_errors, our_rows, peer_rows,
                            median(our_cpu), median(peer_cpu), first))
        print(f"{opts.writers} writers, each {opts.rows} rows into its own table and {opts.rows} into a shared one, "
              f"lock wait {opts.lock_wait} ms")
        print(f"{'commits':<30} {'quillet s':>10} {'sqlite3 s':>10} {'ratio':>6} {'quillet errors':>15} "
              f"{'sqlite3 errors':>15} {'quillet rows':>13} {'sqlite3 rows':>13}")
        for name, q, p, qe, pe, qok, pok, *_ in results:
            print(f"{name:<30} {q:>10.3f} {p:>10.3f} {q / p:>6.2f} {qe:>15} {pe:>15} {'all' if qok else 'MISSING':>13} "
                  f"{'all' if pok else 'MISSING':>13}")
        print(f"{'processor time':<30} {'quillet s':>10} {'sqlite3 s':>10} {'ratio':>6}")
        for name, *_, qc, pc, _ in results:
            print(f"{name:<30} {qc:>10.3f} {pc:>10.3f} {qc / pc if pc else 0:>6.2f}")
        for name, *_, first in results:
            if first:
                print(f"the first error, {name}: {first}")
        print(f"times: the median of {opts.repeat} runs, wall time from the start of all {opts.writers} processes "
              "to the end of the last, processor time of all of them together; errors: over all runs")
        print("goal: ratio <= 2.0, quillet with no error and every row")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
