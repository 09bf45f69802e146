#!/usr/bin/env bash
# Stops the servers start.sh started for STATEFILE and removes their folder.
set -uo pipefail
state=${1:?usage: stop.sh STATEFILE}
[ -f "$state" ] || exit 0
# shellcheck disable=SC1090
. "$state"
dir=${TOVAN_SERVERS_DIR:?}
case "$dir" in "${TMPDIR:-/tmp}"/tovan-servers.*) ;; *) echo "stop.sh: refusing to remove $dir" >&2; exit 1 ;; esac

stop_pid() {  # PIDFILE: TERM, then KILL after about 5 s
  local pid
  [ -f "$1" ] || return 0
  pid=$(tr -dc 0-9 <"$1")
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
}
stop_pid "$dir/postfix/queue/pid/master.pid"
stop_pid "$dir/dovecot/run/master.pid"
stop_pid "$dir/oauth/pid"
rm -rf "$dir"
rm -f "$state"
