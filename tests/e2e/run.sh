#!/usr/bin/env bash
# The end-to-end suite: the real tovanmail under a virtual screen with a window manager, a private
# session bus with an unlocked keyring and a stand-in notification service, against the servers the
# test fixture started. Once by pointer, once by keyboard alone (TOVAN_E2E_RUNS="pointer" or
# "keyboard" runs one of them).
#
#   run.sh BUILD_DIR SERVERS_STATEFILE [SHOTS_DIR]
#
# Exits 77 (skipped) where Xvfb or the servers are missing; under CI=true that is a failure.
set -euo pipefail
build=${1:?usage: run.sh BUILD_DIR SERVERS_STATEFILE [SHOTS_DIR]}
state=${2:?usage: run.sh BUILD_DIR SERVERS_STATEFILE [SHOTS_DIR]}
shots=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  case "${CI:-}" in ""|0|false|False|FALSE) ;; *) echo "FAILED: $1 (CI is set, so this is a failure)" >&2; exit 1 ;; esac
  echo "skipped: $1" >&2
  exit 77
}
command -v xvfb-run >/dev/null || skip "xvfb-run is missing (scripts/install-deps.sh installs it)"
for tool in dbus-run-session openbox gnome-keyring-daemon /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps.sh installs it)"
done
/usr/bin/python3 -c "import pyatspi, dbusmock" 2>/dev/null || skip "python3-pyatspi or python3-dbusmock is missing (scripts/install-deps.sh installs them)"
[ -s "$state" ] || skip "the mail servers are not running (they need root: run the suite as root or with sudo)"

if [ "${TOVAN_E2E_INNER:-}" != 1 ]; then
  export TOVAN_E2E_INNER=1
  exec xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- "$0" "$@"
fi

# Inside the session: the keyring, the notification stand-in, the window manager, the accessibility bus.
log=$(mktemp -d "${TMPDIR:-/tmp}/tovan-e2e-session.XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$log"' EXIT
printf 'e2e-keyring' | gnome-keyring-daemon --unlock --components=secrets >"$log/keyring.env" 2>"$log/keyring.err"
/usr/bin/python3 -m dbusmock --session -t notification_daemon >"$log/notify.log" 2>&1 &
openbox --sm-disable >"$log/openbox.log" 2>&1 &
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$log/atspi.log" 2>&1 &
sleep 1

# What the runs print (steps, times, memory) is kept in BUILD_DIR/e2e-last-run.log as well.
exec > >(tee "$build/e2e-last-run.log") 2>&1
status=0
for run in ${TOVAN_E2E_RUNS:-pointer keyboard}; do
  case $run in
    pointer) /usr/bin/python3 "$here/e2e_path.py" --build "$build" --servers "$state" --prefix e2e --sweep ${shots:+--shots "$shots"} || status=1 ;;
    keyboard) /usr/bin/python3 "$here/e2e_path.py" --build "$build" --servers "$state" --prefix k2e --keyboard || status=1 ;;
  esac
done
exit $status
