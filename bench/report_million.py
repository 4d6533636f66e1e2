#!/usr/bin/env python3
"""A query printed as a report, timed beside sqlite3 over the same rows.

Makes a database with one table of five columns and N rows (default one
million), then prints "select a, b, c, d, e from r" with quillet to
/dev/null (SET PAGESIZE 50000, ARRAYSIZE 100, FLUSH OFF and then the default
FLUSH ON, logged on locally as `/`; once more with FLUSH OFF after a
password logon) and the same select with `sqlite3 -list` on a plain SQLite
table of the same rows, and prints each run's wall time and peak memory (the
child's own, through /usr/bin/time) with the ratios.  The run at a tenth of
the rows shows whether memory stays flat as the rows grow.

    bench/report_million.py [--build build/release] [--rows 1000000] [--repeat 3]
                            [--markup text|html|csv]

--markup html prints the report with SET MARKUP HTML ON beside `sqlite3
-html`, --markup csv with SET MARKUP CSV ON beside `sqlite3 -csv`.

Needs the sqlite3 and time programs (tools/deps.sh --bench installs them).  Not a test:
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


TIME = "/usr/bin/time"


def run(cmd, stdin_text, env):
    """Wall seconds, CPU seconds (user and system) and the child's own peak
    resident memory (MiB).  On a busy machine the CPU time is the steadier
    figure of the two.

    A child's ru_maxrss starts from the resident size of the process it was
    forked from (the kernel keeps the old image's high-water mark at exec),
    so measured from here it would include this Python interpreter.  The
    program is started by /usr/bin/time instead, a small C program whose own
    fork leaves the measured child only its own pages; time writes the peak
    in KiB to a file of its own.
    """
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        start = time.monotonic()
        with open(os.devnull, "w") as sink:
            proc = subprocess.Popen([TIME, "-q", "-f", "%M %U %S", "-o", rss.name] + cmd, stdin=subprocess.PIPE,
                                    stdout=sink, stderr=subprocess.PIPE, env=env)
            proc.stdin.write(stdin_text.encode())
            proc.stdin.close()
            proc.wait()
        elapsed = time.monotonic() - start
        err = proc.stderr.read().decode(errors="replace")
        if proc.returncode != 0:
            sys.exit(f"{cmd[0]} failed ({proc.returncode}): {err}")
        peak, user, system = rss.read().split()[-3:]
        return elapsed, int(peak) / 1024.0, float(user) + float(system)


def median(values):
    values = sorted(values)
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build/release")
    ap.add_argument("--rows", type=int, default=1000000)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--markup", choices=("text", "html", "csv"), default="text")
    opts = ap.parse_args()
    quillet = os.path.join(opts.build, "quillet")
    admin = os.path.join(opts.build, "tools", "zdladmin")
    sqlite3 = shutil.which("sqlite3")
    if sqlite3 is None or not os.access(TIME, os.X_OK):
        sys.exit("sqlite3 or /usr/bin/time is not installed (tools/deps.sh --bench)")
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
        login = f"connect runner/{password}@bench\n"
        fill = (login + "set feedback off\n"
                "create table r (a number, b number, c varchar2(24), d varchar2(24), e number);\n"
                f"insert into r with s(i) as (select 1 from dual union all select i + 1 from s where i < {opts.rows}) "
                "select i, i * 2, 'text ' || i, 'value ' || MOD(i, 1000), i / 7.0 from s;\n"
                "commit;\nexit\n")
        subprocess.run([quillet, "-S", "/nolog"], input=fill.encode(), env=env, check=True,
                       stdout=subprocess.DEVNULL)
        table_file = os.path.join(home, "dbs", "bench", "RUNNER.zdb")
        # The engine keeps NUMBER values as binary keys, which sqlite3 would
        # print raw and could not compare with a number; the peer reads the
        # same rows from a plain SQLite table of integers, texts and reals.
        peer_file = os.path.join(home, "peer.db")
        subprocess.run([sqlite3, peer_file,
                        "create table r (a integer, b integer, c text, d text, e real);"
                        "insert into r with recursive s(i) as (select 1 union all select i + 1 from s "
                        f"where i < {opts.rows}) select i, i * 2, 'text ' || i, 'value ' || (i % 1000), i / 7.0 "
                        "from s;"], env=env, check=True)
        # A fill the engine refused would leave an empty table and time nothing.
        for name in (table_file, peer_file):
            count = subprocess.run([sqlite3, name, "select count(*) from r;"], env=env, check=True,
                                   capture_output=True, text=True).stdout.strip()
            if count != str(opts.rows):
                sys.exit(f"{name} holds {count or 'no'} rows, not {opts.rows}")
        # The report logs on as a script on the database's own host does:
        # with local authentication (`/`), which the engine checks against
        # the owner of the database directory.  A password logon runs the
        # memory-hard password check (about 16 MiB and 70 ms, given back at
        # once); a client talking to a separate server would not pay that
        # in its own process, so it is timed in a run of its own and kept
        # out of the goals.
        local = "connect /@bench as sysdba\n"
        results = []
        for rows in (opts.rows // 10, opts.rows):
            # The whole table at full size: the very query of the goal.
            where = f" where a <= {rows}" if rows != opts.rows else ""
            mode = {"text": "-list", "html": "-html", "csv": "-csv"}[opts.markup]
            markup = {"text": "", "html": "set markup html on\n", "csv": "set markup csv on\n"}[opts.markup]
            peers = [run([sqlite3, mode, peer_file, f"select a, b, c, d, e from r{where};"], "", env)
                     for _ in range(opts.repeat)]
            peer, peer_mem, peer_cpu = (median([p[0] for p in peers]), max(p[1] for p in peers),
                                        median([p[2] for p in peers]))
            for flush, logon, owner in (("off", local, "runner."), ("on", local, "runner."), ("off", login, "")):
                query = f"set pagesize 50000 arraysize 100 flush {flush}\nselect a, b, c, d, e from {owner}r{where};\n"
                runs = [run([quillet, "-S", "/nolog"], logon + markup + query + "exit\n", env)
                        for _ in range(opts.repeat)]
                results.append((rows, flush, "local" if logon is local else "password",
                                median([r[0] for r in runs]), median([r[2] for r in runs]),
                                max(r[1] for r in runs), peer, peer_cpu, peer_mem))
        print(f"markup {opts.markup}, beside sqlite3 {mode}")
        print(f"{'rows':>9} {'FLUSH':>5} {'logon':>8} {'quillet s':>10} {'sqlite3 s':>10} {'ratio':>6} "
              f"{'CPU ratio':>9} {'quillet MiB':>12} {'sqlite3 MiB':>12}")
        for rows, flush, how, t, cpu, mem, peer, peer_cpu, peer_mem in results:
            print(f"{rows:>9} {flush.upper():>5} {how:>8} {t:>10.3f} {peer:>10.3f} {t / peer:>6.2f} "
                  f"{cpu / peer_cpu if peer_cpu > 0 else 0:>9.2f} {mem:>12.1f} {peer_mem:>12.1f}")
        print(f"times: the median of {opts.repeat} runs (CPU ratio: user and system seconds); MiB: the peak "
              "resident memory of the whole process")
        print("goals (local logon): FLUSH OFF ratio <= 1.0, FLUSH ON ratio <= 1.5, quillet memory <= 16 MiB "
              "and flat; the password row shows what the logon's password check adds")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
