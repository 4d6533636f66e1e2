#!/usr/bin/env python3
"""A query printed as a report, timed beside sqlite3 -list over the same rows.

Makes a database with one table of five columns and N rows (default one
million), then prints "select a, b, c, d, e from r" with quillet to
/dev/null (SET PAGESIZE 50000, ARRAYSIZE 100, FLUSH OFF and then the default
FLUSH ON) and the same select with `sqlite3 -list` on the engine's own file,
and prints each run's wall time and peak memory with the ratios.  The run at
a tenth of the rows shows whether memory stays flat as the rows grow.

    bench/report_million.py [--build build/release] [--rows 1000000]

Needs the sqlite3 program (tools/deps.sh --bench installs it).  Not a test:
the figures depend on the machine.
"""
import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import time


def run(cmd, stdin_text, env):
    """Wall seconds and peak resident memory (MiB) of one child."""
    start = time.monotonic()
    with open(os.devnull, "w") as sink:
        proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=sink, stderr=subprocess.PIPE, env=env)
        proc.stdin.write(stdin_text.encode())
        proc.stdin.close()
        _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.monotonic() - start
    err = proc.stderr.read().decode(errors="replace")
    if status != 0:
        sys.exit(f"{cmd[0]} failed ({status}): {err}")
    return elapsed, usage.ru_maxrss / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--rows", type=int, default=1000000)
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
        for args in (["create", "bench"], ["add-user", "bench", "runner", "--privileges", "session"]):
            subprocess.run([admin] + args + ["--password-file", pwfile], env=env, check=True,
                           stdout=subprocess.DEVNULL)
        login = f"connect runner/{password}@bench\n"
        fill = (login + "set feedback off\n"
                "create table r (a number, b number, c varchar2(24), d varchar2(24), e number);\n"
                f"insert into r with recursive s(i) as (select 1 union all select i + 1 from s where i < {opts.rows}) "
                "select i, i * 2, 'text ' || i, 'value ' || MOD(i, 1000), i / 7.0 from s;\n"
                "commit;\nexit\n")
        subprocess.run([quillet, "-S", "/nolog"], input=fill.encode(), env=env, check=True,
                       stdout=subprocess.DEVNULL)
        table_file = os.path.join(home, "dbs", "bench", "RUNNER.zdb")
        # A fill the engine refused would leave an empty table and time nothing.
        count = subprocess.run([sqlite3, table_file, "select count(*) from r;"], env=env, check=True,
                               capture_output=True, text=True).stdout.strip()
        if count != str(opts.rows):
            sys.exit(f"the table holds {count or 'no'} rows, not {opts.rows}")
        results = []
        for rows in (opts.rows // 10, opts.rows):
            where = f" where a <= {rows}"
            peer, peer_mem = run([sqlite3, "-list", table_file, f"select a, b, c, d, e from r{where};"], "", env)
            for flush in ("off", "on"):
                script = (login + f"set pagesize 50000 arraysize 100 flush {flush}\n"
                          f"select a, b, c, d, e from r{where};\nexit\n")
                t, mem = run([quillet, "-S", "/nolog"], script, env)
                results.append((rows, flush, t, mem, peer, peer_mem))
        print(f"{'rows':>9} {'FLUSH':>5} {'quillet s':>10} {'sqlite3 s':>10} {'ratio':>6} "
              f"{'quillet MiB':>12} {'sqlite3 MiB':>12}")
        for rows, flush, t, mem, peer, peer_mem in results:
            print(f"{rows:>9} {flush.upper():>5} {t:>10.3f} {peer:>10.3f} {t / peer:>6.2f} {mem:>12.1f} {peer_mem:>12.1f}")
        print("goals: FLUSH OFF ratio <= 1.0, FLUSH ON ratio <= 1.5, quillet memory <= 16 MiB and flat")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
