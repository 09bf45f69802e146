#!/usr/bin/env bash
# Starts a private Dovecot (IMAP, IMAPS, POP3, POP3S) and a private Postfix submission service
# (STARTTLS and implicit TLS, SASL through Dovecot, local delivery only) on 127.0.0.1, each
# in one fresh temporary folder with a test CA made here, and a stand-in OAuth 2.0
# authorization server (oauth_server.py, HTTPS) that Dovecot asks about XOAUTH2 and
# OAUTHBEARER tokens.
#
#   start.sh STATEFILE [USER...]
#
# Writes STATEFILE as shell assignments (folder, ports, CA file, users); stop.sh STATEFILE
# stops everything and removes the folder. Every user has the password "pw-USER" and the
# address USER@tovan.test. Needs root (the servers change to their own users): without it the
# script says so and exits with 77, which the test fixture reports as skipped, and every test
# that needs the servers skips itself; under CI (CI=true) it fails instead.
# TOVAN_IMAP_EXTENSIONS=off (or =condstore) starts Dovecot without IDLE, CONDSTORE and QRESYNC
# (or without QRESYNC alone) in its capabilities; the state file says which.
set -euo pipefail

state=${1:?usage: start.sh STATEFILE [USER...]}
shift
users=("$@")
[ ${#users[@]} -gt 0 ] || users=(alice bob)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/servers/lib.sh
. "$here/lib.sh"

rm -f "$state"  # a state file left by an earlier run names servers that are gone
if [ "$(id -u)" -ne 0 ]; then
  why="the mail-server tests need root: they start a private Dovecot and Postfix, which switch users"
  case "${CI:-}" in ""|0|false|False|FALSE) ;; *) die "$why (CI is set, so this is a failure)" ;; esac
  echo "skipped: $why; run scripts/test.sh as root (or with sudo) to include them" >&2
  exit 77
fi
for tool in dovecot doveadm postfix openssl setsid /usr/bin/python3; do
  command -v "$tool" >/dev/null || die "missing $tool: run scripts/install-deps.sh"
done

dir=$(mktemp -d "${TMPDIR:-/tmp}/tovan-servers.XXXXXX")
# Dovecot's and Postfix's own users must be able to enter the folder.
chmod 0755 "$dir"
started=0
on_exit() {
  [ $started -eq 1 ] && return
  if [ -e "$state" ]; then "$here/stop.sh" "$state" >/dev/null 2>&1; else rm -rf "$dir"; fi
}
trap on_exit EXIT

make_test_ca "$dir/tls"

read -r p_imap p_imaps p_pop3 p_pop3s p_sub p_smtps p_oauth < <(free_ports 7)
mail_uid=$(id -u mail)
mail_gid=$(id -g mail)

{
  echo "TOVAN_SERVERS_DIR=$dir"
  echo "TOVAN_IMAP_PORT=$p_imap"
  echo "TOVAN_IMAPS_PORT=$p_imaps"
  echo "TOVAN_POP3_PORT=$p_pop3"
  echo "TOVAN_POP3S_PORT=$p_pop3s"
  echo "TOVAN_SUBMISSION_PORT=$p_sub"
  echo "TOVAN_SMTPS_PORT=$p_smtps"
  echo "TOVAN_OAUTH_URL=https://localhost:$p_oauth"
  echo "TOVAN_CA_FILE=$dir/tls/ca.pem"
  echo "TOVAN_MAIL_DOMAIN=tovan.test"
  echo "TOVAN_USERS=\"${users[*]}\""
  echo "TOVAN_IMAP_EXTENSIONS=${TOVAN_IMAP_EXTENSIONS:-on}"
} >"$state"

mkdir -p "$dir/oauth"
setsid /usr/bin/python3 "$here/oauth_server.py" "$p_oauth" "$dir/tls/server.pem" "$dir/tls/server.key" \
  "$dir/oauth/pid" </dev/null >>"$dir/oauth/stdout.log" 2>&1 &
wait_for_ports "$dir/oauth/stdout.log" "$p_oauth"
OAUTH_INTROSPECTION_URL=https://localhost:$p_oauth/introspect \
  write_dovecot_config "$dir" "$mail_uid" "$mail_gid" "$p_imap" "$p_imaps" "$p_pop3" "$p_pop3s" "${users[@]}"
write_postfix_config "$dir" "$mail_uid" "$mail_gid" "$p_sub" "$p_smtps" "${users[@]}"

# Both run in the foreground of their own session with every stream redirected, so whoever
# started this script (CTest) does not wait for them.
setsid dovecot -F -c "$dir/dovecot/dovecot.conf" </dev/null >>"$dir/dovecot/stdout.log" 2>&1 &
wait_for_ports "$dir/dovecot/dovecot.log" "$p_imap" "$p_imaps" "$p_pop3" "$p_pop3s"
# Postfix prints its fatal errors only to a terminal; script gives it one where ptys work.
postfix_cmd=(postfix -c "$dir/postfix" start-fg)
if script -qfec true /dev/null </dev/null >/dev/null 2>&1; then
  postfix_cmd=(script -qfec "postfix -c $dir/postfix start-fg" /dev/null)
fi
setsid "${postfix_cmd[@]}" </dev/null >>"$dir/postfix/stdout.log" 2>&1 &
wait_for_ports "$dir/postfix/stdout.log" "$p_sub" "$p_smtps"
started=1
echo "test servers running in $dir (IMAP $p_imap, IMAPS $p_imaps, POP3 $p_pop3, POP3S $p_pop3s, submission $p_sub, SMTPS $p_smtps, OAuth $p_oauth)"
