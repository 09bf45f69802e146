#!/usr/bin/env bash
# Draws the footer images into assets/branding/ from the footer texts in src/core/uBranding/uBranding.cpp.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja >/dev/null
cmake --build "$BUILD" --target tovan-render-brand
"$BUILD/tovan-render-brand" assets/branding
