#!/usr/bin/env python3
"""Fails when libquillet.so exports anything but exactly its C interface.

The interface is the driver, the ten embedding functions and the OS-layer
record constructor with its default free callback; a C++ symbol in the
dynamic table would tie embedding programs to this build's standard library,
and a missing one would break them at load time.

It also fails when the library needs libcurl at start: libcurl is loaded only
when a URL is first parsed, so a run that names none never maps it and the
TLS, Kerberos and LDAP libraries it brings."""
import subprocess
import sys

INTERFACE = {
    "vqldrv", "svqlcxa", "svqlfre",
    "svqlmInitiate", "svqlmConnect", "svqlmExecute", "svqlmGetVariable", "svqlmSetVariable",
    "svqlmRegisterCallback", "svqlmCancel", "svqlmRstIFlag", "svqlmDisconnect", "svqlmTerminate",
}


def main() -> int:
    out = subprocess.run(["nm", "-D", "--defined-only", sys.argv[1]], check=True,
                         capture_output=True, text=True).stdout
    names = [line.split()[-1] for line in out.splitlines() if line.strip()]
    extra = sorted(set(names) - INTERFACE)
    missing = sorted(INTERFACE - set(names))
    if extra or missing:
        print("unexpected exports:", *extra, sep="\n  ")
        print("missing exports:", *missing, sep="\n  ")
        print("exported:", *names, sep="\n  ")
        return 1
    dynamic = subprocess.run(["objdump", "-p", sys.argv[1]], check=True, capture_output=True, text=True).stdout
    needed = [line.split()[-1] for line in dynamic.splitlines() if line.strip().startswith("NEEDED")]
    if any(n.startswith("libcurl") for n in needed):
        print("libcurl is needed at start:", *needed, sep="\n  ")
        return 1
    print("exports:", " ".join(sorted(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
