#!/usr/bin/env bash
# Draws the program icon's PNG sizes into assets/icons/ from assets/icons/tovanmail.svg.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target tovan-render-icons
QT_QPA_PLATFORM=offscreen "$BUILD/tovan-render-icons" assets/icons/tovanmail.svg assets/icons
