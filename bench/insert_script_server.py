#!/usr/bin/env python3
"""The INSERT script beside the command-line client of a database server.

The same script as bench/write_road.py's first row (N single-row INSERTs and
one COMMIT), run by quillet on the embedded engine and by a server's own
command-line client on a server running on this machine, in the same run:
the median wall time of each and the ratio.  The client is given as a
command that reads SQL from its standard input; the peer's script opens its
transaction with BEGIN (the dialect's transaction is implicit) and creates
its table first with --create.

    bench/insert_script_server.py --client 'CLIENT -q -h HOST -d DB' \\
        [--create 'create table w (id integer, name text, amount numeric)'] \\
        [--build build/plain] [--inserts 100000] [--repeat 5]

Not a test: the figures depend on the machine and on the server's settings.
"""
import argparse
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from report_million import median, run  # noqa: E402
from write_road import bench_database, insert_lines  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--client", required=True, help="the server client's command; it reads SQL on stdin")
    ap.add_argument("--create", default="create table w (id integer, name text, amount numeric)")
    ap.add_argument("--build", default="build/plain")
    ap.add_argument("--inserts", type=int, default=100000)
    ap.add_argument("--repeat", type=int, default=5)
    opts = ap.parse_args()
    client = shlex.split(opts.client)
    quillet = os.path.join(opts.build, "quillet")
    home = tempfile.mkdtemp(prefix="quillet-bench-")
    try:
        env, logon, quillet_sql = bench_database(opts.build, home)

        def peer_sql(text):
            out = subprocess.run(client, input=text.encode(), env=env, capture_output=True)
            if out.returncode != 0:
                sys.exit(f"the client failed: {out.stderr.decode(errors='replace')}")

        quillet_sql("create table w (id number, name varchar2(30), amount number);")
        peer_sql("drop table if exists w;\n" + opts.create + ";\n")
        script = os.path.join(home, "inserts.sql")
        with open(script, "w") as fh:
            fh.write(insert_lines(opts.inserts, "w") + "commit;\n")
        peer_script = "begin;\n" + insert_lines(opts.inserts, "w") + "commit;\n"

        q_times, p_times = [], []
        for _ in range(opts.repeat):
            quillet_sql("truncate table w;")
            q_times.append(run([quillet, "-S", "/nolog"], logon + f"@{script}\nexit\n", env)[0])
            peer_sql("truncate table w;\n")
            p_times.append(run(client, peer_script, env)[0])
        peer_sql("drop table w;\n")
        q, p = median(q_times), median(p_times)
        print(f"{'workload':<44} {'quillet s':>10} {'server s':>10} {'ratio':>6} {'goal':>5}")
        print(f"{f'{opts.inserts} single-row INSERTs, one COMMIT':<44} {q:>10.3f} {p:>10.3f} {q / p:>6.2f} {'<1':>5}")
        print(f"times: the median wall seconds of {opts.repeat} runs, each side's in turn")
    finally:
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
