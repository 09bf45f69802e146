#!/usr/bin/env bash
# Installs what is missing, builds Tovan Mail and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target tovanmail tovanmail-cli
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<MSG
Tovan Mail is built ($BUILD/tovanmail) but there is no display to show its window.
On a machine without a desktop, start it on a virtual screen:
  xvfb-run -a scripts/run.sh
MSG
  exit 1
fi
exec "$BUILD/tovanmail" "$@"
