#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing and we are root; otherwise only says what is missing.
set -euo pipefail
pkgs=(cmake ninja-build g++ pkg-config libsqlite3-dev libgtest-dev libcurl4-openssl-dev
      libutf8proc-dev libcrypt-dev libxml2-dev faketime python3)
[ "${1:-}" = "--bench" ] && pkgs+=(libbenchmark-dev sqlite3 time)
[ "${1:-}" = "--fuzz" ] && pkgs+=(clang)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "missing Debian packages: ${missing[*]} (run as root, or install them)" >&2
  exit 1
fi
