#!/usr/bin/env python3
"""Runs one end-to-end case through the real quillet executable.

A case file holds a few header lines and then sections:

    # free comment lines
    args: -S /nolog            command-line arguments (shell-like quoting)
    command: tools/demo.sh {BUILD} {TMP}/demo
                               run this command line (shell-like quoting) in
                               place of quillet with the args; {TOP} stands
                               for the source tree, {BUILD} for the build
                               directory, so that a case runs a project
                               script exactly as a user would
    env: NAME=value            extra environment variable (repeatable)
    faketime: 2026-03-01 10:00:00   the clock starts there (through faketime); add " x0" to stop it
    database: NAME [NAME...]   create a fresh database NAME before the run, with
                               the users SYSTEM (administrator) and TESTER, both
                               with the password "testpw": connect with
                               tester/testpw@NAME or system/testpw@NAME (several
                               names, or the header repeated, make several
                               databases: a second one for COPY between two)
    account: USER STATUS [DB]  then set an account's state: open, locked,
                               expired or grace[:DAYS] (repeatable), in the first
                               database unless DB names another
    http: DIR                  serve the case directory's DIR over HTTP on
                               127.0.0.1 for the run; {PORT} stands for its port
    interrupt: TEXT            once TEXT has appeared on standard output (after
                               the previous interrupt's), wait a moment and send
                               SIGINT, as Ctrl-C does (repeatable, in order)
    === stdin                  text fed to standard input (default: nothing)
    === file NAME              a file written into the case directory
    === stdout                 expected standard output
    === stderr                 expected standard error
    === status                 expected exit status (default 0)

A section header may end with "noeol" ("=== stdout noeol") when the text
has no final line feed, as a prompt left waiting at the end of the input.
In any section a line "@@include NAME" stands for the text of the file
tests/e2e/include/NAME (shared expected texts such as the usage lines), and
"{REPEAT N TEXT}" inside a line stands for TEXT written N times (a long line
without a long case file).

Every case runs in a fresh temporary directory, which is also HOME and
ZENDAL_HOME, with TZ=UTC, LANG=C and the umask 022; $QUILLET names the
executable under test, so that a HOST command can run a second session.  In
expected texts {TMP} stands for that directory, {TOP} for the source tree and
{BUILD} for the build directory.  Sections that are absent expect nothing
(stdout, stderr) or 0.  On a mismatch the runner prints a unified diff and
exits 1.
"""
import argparse
import difflib
import functools
import http.server
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

# Password of the users of a `database:` case (test fixture only).
TEST_PASSWORD = "testpw"


def parse_case(path):
    headers = {"args": "", "command": None, "env": [], "faketime": None, "database": [], "account": [], "timeout": "60",
               "http": None, "interrupt": []}
    sections = {}
    files = {}
    noeol = set()
    current = None
    with open(path, encoding="utf-8") as fh:
        lines = fh.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for line in lines:
        if line.startswith("=== "):
            name = line[4:].strip()
            if name.startswith("file "):
                current = ("file", name[5:].strip())
                files[current[1]] = []
            else:
                if name.endswith(" noeol"):
                    name = name[: -len(" noeol")].strip()
                    noeol.add(name)
                current = ("section", name)
                sections[name] = []
            continue
        if current is None:
            if not line.strip() or line.startswith("#"):
                continue
            key, _, value = line.partition(":")
            key = key.strip()
            value = value.strip()
            if key in ("env", "account", "interrupt"):
                headers[key].append(value)
            elif key == "database":
                headers[key].extend(value.split())
            elif key in headers:
                headers[key] = value
            else:
                raise SystemExit(f"{path}: unknown header {key!r}")
            continue
        if current[0] == "file":
            files[current[1]].append(line)
        else:
            sections[current[1]].append(line)

    include_dir = os.path.join(os.path.dirname(os.path.abspath(path)), "..", "include")

    def repeat(line):
        return re.sub(r"\{REPEAT (\d+) ([^{}]*)\}", lambda m: m.group(2) * int(m.group(1)), line)

    def text(lines_):
        out = []
        for l in map(repeat, lines_):
            if l.startswith("@@include "):
                with open(os.path.join(include_dir, l[len("@@include "):].strip()), encoding="utf-8") as fh:
                    out.append(fh.read())
            else:
                out.append(l + "\n")
        return "".join(out)

    texts = {k: text(v) for k, v in sections.items()}
    for k in noeol:
        if texts.get(k, "").endswith("\n"):
            texts[k] = texts[k][:-1]
    return headers, texts, {k: text(v) for k, v in files.items()}


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_http(root):
    """A loopback server for the run's URL scripts; it lives as long as the run."""
    handler = functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


# How long after its marker an interrupt is sent: the statement that follows
# the marker is well under way by then.
INTERRUPT_DELAY = 0.5


def run_interrupted(cmd, stdin, markers, timeout, **kwargs):
    """Runs cmd, sending SIGINT after each marker shows on its standard output."""
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)
    out, err = [], []
    seen = threading.Condition()

    def pump(stream, into):
        while True:
            chunk = stream.read1(65536)
            if not chunk:
                break
            with seen:
                into.append(chunk)
                seen.notify_all()

    pumps = [threading.Thread(target=pump, args=(proc.stdout, out), daemon=True),
             threading.Thread(target=pump, args=(proc.stderr, err), daemon=True)]
    for t in pumps:
        t.start()
    proc.stdin.write(stdin)
    proc.stdin.close()
    deadline = time.monotonic() + timeout
    searched = 0
    for marker in markers:
        want = marker.encode()
        with seen:
            while True:
                text = b"".join(out)
                at = text.find(want, searched)
                if at >= 0 or proc.poll() is not None or time.monotonic() > deadline:
                    break
                seen.wait(0.05)
        if at < 0:
            break
        searched = at + len(want)
        time.sleep(INTERRUPT_DELAY)
        if proc.poll() is None:
            proc.send_signal(signal.SIGINT)
    try:
        proc.wait(timeout=max(deadline - time.monotonic(), 0.1))
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise
    for t in pumps:
        t.join()
    return subprocess.CompletedProcess(cmd, proc.returncode, b"".join(out), b"".join(err))


def find_faketime():
    for cand in ("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                 "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                 "/usr/lib/faketime/libfaketime.so.1"):
        if os.path.exists(cand):
            return cand
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quillet", required=True)
    ap.add_argument("--build-dir", required=True)
    ap.add_argument("--keep", action="store_true", help="keep the case directory")
    ap.add_argument("case")
    opts = ap.parse_args()

    headers, sections, files = parse_case(opts.case)
    # The files a case writes get the same modes whoever runs the suite: a
    # user profile that its group may write is refused.
    os.umask(0o022)
    tmp = tempfile.mkdtemp(prefix="quillet-e2e-")
    server = None
    try:
        port = ""
        if headers["http"]:
            root = os.path.join(tmp, headers["http"])
            os.makedirs(root, exist_ok=True)
            server = start_http(root)
            port = str(server.server_address[1])

        top = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
        build = os.path.abspath(opts.build_dir)

        def fill(text):
            return (text.replace("{TMP}", tmp).replace("{PORT}", port)
                    .replace("{TOP}", top).replace("{BUILD}", build))

        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": tmp,
            "ZENDAL_HOME": tmp,
            "TZ": "UTC",
            "LANG": "C",
            "LC_ALL": "C",
            "QUILLET_MESG_PATH": os.path.join(build, "msg"),
            # The executable under test, so that a case can start a second
            # session of its own through HOST.
            "QUILLET": os.path.abspath(opts.quillet),
            "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:exitcode=99",
            "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1:exitcode=98",
        }
        for item in headers["env"]:
            k, _, v = item.partition("=")
            env[k] = fill(v)
        for name, content in files.items():
            dest = os.path.join(tmp, name)
            os.makedirs(os.path.dirname(dest), exist_ok=True)
            with open(dest, "w", encoding="utf-8") as fh:
                fh.write(fill(content))
        if headers["database"]:
            # Fresh databases under $ZENDAL_HOME/dbs, each with the
            # administrator SYSTEM and the user TESTER; the admin tool reads
            # their password from its standard input (a test fixture, never a
            # product default).
            create = os.path.join(opts.build_dir, "tools", "zdladmin")
            if not os.path.exists(create):
                print(f"SKIP: {create} is not built", file=sys.stderr)
                return 1
            for name in headers["database"]:
                subprocess.run([create, "create-test", name, "--password-fd", "0"],
                               input=(TEST_PASSWORD + "\n").encode(), env=env, cwd=tmp,
                               check=True, stdout=subprocess.DEVNULL)
            # "account: USER STATUS [DB]" puts an account of a database into a
            # state (open, locked, expired, grace[:DAYS]) before the run.
            for item in headers["account"]:
                words = item.split()
                user, status = words[0], words[1]
                database = words[2] if len(words) > 2 else headers["database"][0]
                subprocess.run([create, "set-status", database, user, status], env=env, cwd=tmp,
                               check=True, stdout=subprocess.DEVNULL)

        if headers["command"]:
            cmd = shlex.split(fill(headers["command"]))
        else:
            cmd = [opts.quillet] + shlex.split(fill(headers["args"]))
        if headers["faketime"]:
            lib = find_faketime()
            if lib is None:
                print("faketime library not found", file=sys.stderr)
                return 1
            env["LD_PRELOAD"] = lib
            # The sanitizer runtime would insist on being loaded first.
            env["ASAN_OPTIONS"] += ":verify_asan_link_order=0"
            env["FAKETIME"] = "@" + headers["faketime"]
            env["FAKETIME_DONT_RESET"] = "1"
        stdin = fill(sections.get("stdin", ""))
        try:
            if headers["interrupt"]:
                proc = run_interrupted(cmd, stdin.encode(), headers["interrupt"], float(headers["timeout"]),
                                       cwd=tmp, env=env)
            else:
                proc = subprocess.run(cmd, input=stdin.encode(), cwd=tmp, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                      timeout=float(headers["timeout"]))
        except subprocess.TimeoutExpired:
            print(f"{opts.case}: timed out", file=sys.stderr)
            return 1

        ok = True
        for stream, got in (("stdout", proc.stdout), ("stderr", proc.stderr)):
            want = fill(sections.get(stream, ""))
            got_text = got.decode("utf-8", errors="replace")
            if got_text != want:
                ok = False
                print(f"--- {stream} differs:")
                sys.stdout.writelines(difflib.unified_diff(
                    want.splitlines(True), got_text.splitlines(True), "expected", "actual"))
                if not got_text.endswith("\n"):
                    print("\n(actual has no final newline)")
        want_status = int(sections.get("status", "0").strip() or "0")
        if proc.returncode != want_status:
            ok = False
            print(f"--- exit status: expected {want_status}, got {proc.returncode}")
        return 0 if ok else 1
    finally:
        if server is not None:
            server.shutdown()
            server.server_close()
        if opts.keep:
            print(f"case directory kept: {tmp}", file=sys.stderr)
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
