#!/usr/bin/env bash
# Peak memory of storing one large message: one "tovanmail-cli sync" of a mailbox holding a
# single message of SIZE MiB (a base64 attachment), measured with /usr/bin/time -v, beside the
# same run on a 1 MiB message, so the constant part drops out of the ratio.
#
#   bench/message_memory.sh CLI [SIZE_MB]     (needs root: it starts a private Dovecot)
set -euo pipefail
cli=$(realpath "${1:?usage: message_memory.sh CLI [SIZE_MB]}")
size=${2:-50}
here=$(cd "$(dirname "$0")" && pwd)

work=
cleanup() {
  [ -n "$work" ] || return 0
  "$here/../tests/servers/stop.sh" "$work/state" >/dev/null 2>&1 || true
  rm -rf "$work"
  work=
}
trap cleanup EXIT

peak_kb() {  # peak_kb MB: the run's maximum resident set in KiB
  local mb=$1
  work=$(mktemp -d "${TMPDIR:-/tmp}/tovan-memory.XXXXXX")
  "$here/../tests/servers/start.sh" "$work/state" memu >/dev/null
  # shellcheck disable=SC1091
  . "$work/state"
  SSL_CERT_FILE=$TOVAN_CA_FILE /usr/bin/python3 - "$TOVAN_IMAP_PORT" "$mb" <<'PY'
import base64, imaplib, os, ssl, sys
port, mb = int(sys.argv[1]), int(sys.argv[2])
ctx = ssl.create_default_context()
ctx.check_hostname = False  # the test certificate names localhost; the chain is still checked
c = imaplib.IMAP4("127.0.0.1", port)
c.starttls(ctx)
c.login("memu", "pw-memu")
head = (b"Subject: big\r\nMessage-ID: <big@bench>\r\nFrom: a@bench\r\n"
        b"Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\n")
c.append("INBOX", None, None, head + base64.encodebytes(os.urandom(mb * 1048576 * 3 // 4)).replace(b"\n", b"\r\n"))
c.logout()
PY
  mkdir -p "$work/home"
  printf 'pw-memu\n\n' | HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config \
    "$cli" account add "$work/t.db" --name M --email memu@tovan.test --proto imap --in-host localhost \
    --in-port "$TOVAN_IMAP_PORT" --in-security starttls --in-user memu --smtp-host localhost --smtp-port 25 \
    --smtp-security none >/dev/null
  HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config SSL_CERT_FILE=$TOVAN_CA_FILE \
    /usr/bin/time -v "$cli" sync "$work/t.db" --mode all 2>&1 >/dev/null | awk '/Maximum resident/ {print $6}'
  cleanup
}

peak_kb 1 >"${TMPDIR:-/tmp}/tovan-memory-base.$$"
peak_kb "$size" >"${TMPDIR:-/tmp}/tovan-memory-big.$$"
base=$(cat "${TMPDIR:-/tmp}/tovan-memory-base.$$")
big=$(cat "${TMPDIR:-/tmp}/tovan-memory-big.$$")
rm -f "${TMPDIR:-/tmp}/tovan-memory-base.$$" "${TMPDIR:-/tmp}/tovan-memory-big.$$"
awk -v b="$base" -v g="$big" -v s="$size" 'BEGIN {
  printf "peak resident, 1 MiB message   %8.1f MiB\n", b / 1024
  printf "peak resident, %d MiB message  %8.1f MiB\n", s, g / 1024
  printf "per stored byte                %8.2f x the message size (above the 1 MiB run)\n", (g - b) / 1024 / (s - 1)
}'
