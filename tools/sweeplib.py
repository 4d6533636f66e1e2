"""What the failure sweeps (tools/allocsweep, tools/iosweep) share: running
one end-to-end case with a failure armed, judging the run, and sweeping a
case over N = 1, 1+K, ... until a run never reaches its Nth failure.

A sweep names the failure it arms through `rewrite(text, n, mark)`, which
gives the case's text with the failure armed and the mark file named (the
program under test makes the mark when the failure happens).  A run that
met its failure passes when it

  - did not crash (no signal, no sanitizer report, leaks included), and
  - did not stay silent: either the case still passed untouched (the
    failure was survived), or something new was reported (a message, or an
    exit status other than the case's).
"""
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(TOP, "build", "test")
CASES = os.path.join(TOP, "tests", "e2e", "cases")
RUNNER = os.path.join(TOP, "tests", "e2e", "run.py")
QUILLET = os.path.join(BUILD, "quillet")

CRASH_MARKS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer")
STATUS = re.compile(r"^--- exit status: expected (-?\d+), got (-?\d+)$", re.M)


def case_path(name):
    if os.path.exists(name):
        return os.path.abspath(name)
    return os.path.join(CASES, name if name.endswith(".test") else name + ".test")


def all_cases():
    return [os.path.join(CASES, c) for c in sorted(os.listdir(CASES)) if c.endswith(".test")]


def judge(out, returncode, met):
    """The verdict of one run: 'untouched' (never reached its failure),
    'survived', 'reported', 'crash', 'silent', or 'broken' (never reached
    its failure, yet the case failed: it fails as it stands)."""
    if any(m in out for m in CRASH_MARKS):
        return "crash"
    status = STATUS.search(out)
    if status and (int(status.group(2)) < 0 or int(status.group(2)) in (98, 99)):
        return "crash"
    if not met:
        return "untouched" if returncode == 0 else "broken"
    if returncode == 0:
        return "survived"
    added = [l for l in out.splitlines() if l.startswith("+") and not l.startswith("+++")]
    if added or status:
        return "reported"
    return "silent"


def case_dir(workdir):
    """Where the copies of a case go: a cases directory beside a link to the
    cases' include directory, which a case's @@include lines name as
    ../include."""
    cases = os.path.join(workdir, "cases")
    if not os.path.isdir(cases):
        os.makedirs(cases, exist_ok=True)
        try:
            os.symlink(os.path.join(os.path.dirname(CASES), "include"), os.path.join(workdir, "include"))
        except FileExistsError:
            pass   # another run of the same sweep made it first
    return cases


def run_once(path, n, workdir, rewrite):
    """One run of the case with failure n armed: (verdict, runner output)."""
    mark = os.path.join(workdir, f"mark-{n}")
    case = os.path.join(case_dir(workdir), f"case-{n}.test")
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    with open(case, "w", encoding="utf-8") as fh:
        fh.write(rewrite(text, n, mark))
    proc = subprocess.run([sys.executable, RUNNER, "--quillet", QUILLET, "--build-dir", BUILD, case],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    out = proc.stdout.decode("utf-8", errors="replace")
    met = os.path.exists(mark)
    for f in (mark, case):
        if os.path.exists(f):
            os.remove(f)
    return judge(out, proc.returncode, met), out


def sweep(tag, path, step, jobs, limit, verbose, rewrite):
    """Runs the sweep of one case; returns (runs, failures, verdict counts).
    Each failing run is named as soon as it is seen (a long sweep stopped
    half way still tells what it found)."""
    name = os.path.basename(path)[:-5]
    failures = []
    counts = {}
    runs = 0
    n = 1
    with tempfile.TemporaryDirectory(prefix=f"{tag}-") as workdir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        while n <= limit:
            batch = [n + i * step for i in range(jobs)]
            results = list(pool.map(lambda k: (k, run_once(path, k, workdir, rewrite)), batch))
            done = False
            for k, (verdict, detail) in results:
                runs += 1
                counts[verdict] = counts.get(verdict, 0) + 1
                if verdict in ("crash", "silent", "broken"):
                    failures.append((k, verdict, detail))
                    print(f"{tag} {name}: N={k} {verdict}", flush=True)
                    if verbose:
                        print(detail, flush=True)
                # A larger N is never reached either; a case that fails on its
                # own is named once, not at every N up to the limit.
                if verdict in ("untouched", "broken"):
                    done = True
            if done:
                break
            n = batch[-1] + step
    return runs, failures, counts


def sweep_all(tag, todo, jobs, limit, verbose, rewrite, show_counts=False):
    """Sweeps each (case path, step) of todo; the exit status (1 when any
    run failed).  show_counts adds how many runs survived and reported."""
    if not os.path.exists(QUILLET):
        sys.exit(f"{tag}: build/test is not built (run tools/test first)")
    bad = 0
    for path, step in todo:
        name = os.path.basename(path)[:-5]
        runs, failures, counts = sweep(tag, path, step, jobs, limit, verbose, rewrite)
        if failures:
            bad += 1
            first = failures[0]
            print(f"{tag} {name}: {len(failures)} of {runs} runs FAIL; first N={first[0]} ({first[1]})")
        else:
            told = ", ".join(f"{v} {counts.get(v, 0)}" for v in ("survived", "reported"))
            print(f"{tag} {name}: {runs} runs, every failure survived or reported" +
                  (f" ({told})" if show_counts else ""), flush=True)
    return 1 if bad else 0
