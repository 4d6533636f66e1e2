#!/usr/bin/env python3
"""Fails when libquillet.so exports anything but exactly its C interface.

The interface is the driver, the ten embedding functions and the OS-layer
record constructor with its default free callback; a C++ symbol in the
dynamic table would tie embedding programs to this build's standard library,
and a missing one would break them at load time.

It also fails when the library needs at start one of those it opens on first
use: libcurl when a URL is first parsed (a run that names none never maps it
and the TLS, Kerberos and LDAP libraries it brings), libcrypt when the first
password hash is computed, libxml2 (and with it ICU, zlib and lzma) when the
first XML function runs."""
import re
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
    for lazy in ("libcurl", "libcrypt", "libxml2"):
        # libcurl-gnutls is libcurl too; libcrypto is not libcrypt.
        if any(re.match(rf"{lazy}([.-]|$)", n) for n in needed):
            print(f"{lazy} is needed at start:", *needed, sep="\n  ")
            return 1
    print("exports:", " ".join(sorted(names)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
