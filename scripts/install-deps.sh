#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Tovan Mail need.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config git
  # libraries
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-webengine-dev qt6-webengine-dev-tools
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libsqlite3-dev libssl-dev libcurl4-openssl-dev libgmime-3.0-dev libpcre2-dev
  libsecret-1-dev libpst-dev
  # tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils dbus dbus-x11 gnome-keyring libsecret-tools sqlite3 openssl
  dovecot-imapd dovecot-pop3d postfix
  fonts-dejavu-core
)

# Further packages, one per line, from scripts/packages/*.txt ("#" starts a comment).
here=$(dirname "$0")
for list in "$here"/packages/*.txt; do
  [ -e "$list" ] || continue
  while read -r p _; do
    case "$p" in ""|\#*) ;; *) PACKAGES+=("$p") ;; esac
  done < "$list"
done

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Postfix asks for a mail configuration on install; a local-only answer keeps it quiet.
echo "postfix postfix/main_mailer_type select No configuration" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
# policy-rc.d keeps the system daemons (Dovecot, Postfix) from starting on install;
# the tests start their own private instances.
policy=/usr/sbin/policy-rc.d
made_policy=0
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
  $SUDO chmod 755 "$policy"
  made_policy=1
fi
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ "$made_policy" -eq 1 ] && $SUDO rm -f "$policy"
exit 0
