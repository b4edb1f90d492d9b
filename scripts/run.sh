#!/usr/bin/env bash
# Installs what is needed, builds the program alone into build/ (or $BUILD_DIR) and starts it in
# its window. It needs an X display: run it from a desktop session, or headless under
# `xvfb-run -a ./scripts/run.sh` (then nobody sees the window).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
./scripts/install-deps.sh
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$BUILD_DIR" --target quandrelle-cypher
exec "$BUILD_DIR/quandrelle-cypher"
