#!/usr/bin/env bash
# Makes docs/window.png, docs/traffic.png, docs/trend.png, docs/provision.png and docs/dtu.png: the
# window on a virtual sensor after one read, the traffic window after a few more, the trend after
# 40 s of reading, the provisioning window after one sensor, and the DTU listener with two virtual
# sensors calling in, drawn on a virtual X display. Needs, beyond the build: xvfb (for xvfb-run) and a Chinese font such as
# fonts-wqy-microhei, e.g. `apt-get install xvfb fonts-wqy-microhei`.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default build/release, configured if missing)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/release}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ "$build" != build/release ]; then
        echo "screenshot: $build is not a configured build folder" >&2
        exit 2
    fi
    cmake --preset release
fi
cmake --build "$build" --target kv7000-screenshot kv7000-provision-screenshot kv7000-dtu-screenshot

mkdir -p docs
# Positions are pixels at 96 dpi; a 24-bit screen keeps the colours exact.
QT_FONT_DPI=96 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$build/src/app/kv7000-screenshot" docs/window.png docs/traffic.png docs/trend.png
QT_FONT_DPI=96 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$build/src/app/kv7000-provision-screenshot" docs/provision.png
QT_FONT_DPI=96 xvfb-run -a -s "-screen 0 1024x768x24" \
    "$build/src/app/kv7000-dtu-screenshot" docs/dtu.png
echo "wrote docs/window.png, docs/traffic.png, docs/trend.png, docs/provision.png and docs/dtu.png"
