#!/usr/bin/env bash
# The demo that tools/run shows when it is given no arguments: on its first
# run it makes a demo database under build/demo (the administrator and the
# user ada get a password generated here and kept owner-only in
# build/demo/.password, never printed) with the tables of a small company;
# every run then prints the demo report on it.
set -euo pipefail
build=${1:?usage: demo.sh BUILD_DIRECTORY}
top=$(cd "$(dirname "$0")/.." && pwd)
demo="$top/build/demo"
umask 077
mkdir -p "$demo"
export ZENDAL_HOME="$demo"
password="$demo/.password"
if [ ! -d "$demo/dbs/company" ]; then
  rm -f "$password"
  # Letters and digits only: the password travels inside a CONNECT line.
  head -c 64 /dev/urandom | base64 | tr -dc 'A-Za-z0-9' | head -c 20 > "$password"
  echo >> "$password"
  "$build/tools/zdladmin" create company --password-file "$password" >/dev/null
  "$build/tools/zdladmin" add-user company ada --privileges session --password-file "$password" >/dev/null
  fresh=1
else
  fresh=0
fi
# The password goes to quillet on its standard input, never on a command line.
{
  printf 'connect ada/%s@company\n' "$(head -n 1 "$password")"
  if [ "$fresh" = 1 ]; then
    printf '@%s\n' "$top/tools/demo/company_setup.sql"
  fi
  printf '@%s\n' "$top/tools/demo/company_report.sql"
  printf 'exit\n'
} | "$build/quillet" -S /nolog
