#!/usr/bin/env bash
# The demo that tools/run shows when it is given no arguments: on its first
# run it makes a demo database in the demo directory (build/demo unless a
# second argument names another) with the tables of a small company; every
# run then prints the demo report on it.  The administrator and the user ada
# get a password generated here and kept owner-only in the demo directory's
# .password, never printed.
#
# Every step stops at its first error and shows it.  The database counts as
# made only once its setup has run to the end (the .ready mark): a database
# left by a setup that failed or was stopped is removed and made again, never
# reported on half made.
set -euo pipefail
build=${1:?usage: demo.sh BUILD_DIRECTORY [DEMO_DIRECTORY]}
top=$(cd "$(dirname "$0")/.." && pwd)
demo=${2:-$top/build/demo}
umask 077
mkdir -p "$demo"
export ZENDAL_HOME="$demo"
password="$demo/.password"
ready="$demo/.ready"

# One quillet session: the connect lines and the scripts go to quillet on its
# standard input (so the password never appears on a command line), each
# script preceded by the connect "USER:" before it.  Its status is quillet's.
session() {
  {
    printf 'whenever sqlerror exit failure\n'
    for step in "$@"; do
      case $step in
        *:) printf 'connect %s/%s@company\n' "${step%:}" "$(head -n 1 "$password")" ;;
        *) printf '@%s\n' "$top/tools/demo/$step" ;;
      esac
    done
    printf 'exit\n'
  } | "$build/quillet" -S /nolog
}

make_demo() {
  rm -rf "$demo/dbs/company"
  rm -f "$password"
  # Letters and digits only: the password travels inside a CONNECT line.
  head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20 > "$password"
  echo >> "$password"
  "$build/tools/zdladmin" create company --password-file "$password" >/dev/null &&
    "$build/tools/zdladmin" add-user company ada --privileges session --password-file "$password" >/dev/null &&
    session system: company_grants.sql ada: company_setup.sql
}

if [ ! -e "$ready" ]; then
  if ! make_demo; then
    rm -rf "$demo/dbs/company"
    echo "The demo database could not be made: the error is shown above." >&2
    exit 1
  fi
  touch "$ready"
fi
if ! session ada: company_report.sql; then
  echo "The demo report could not be printed: the error is shown above." >&2
  exit 1
fi
