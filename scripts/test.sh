#!/usr/bin/env bash
# Installs what is needed, builds into build/ (or $BUILD_DIR) and runs every test. The
# end-to-end tests start an X server of their own (Xvfb) each, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
./scripts/install-deps.sh
BUILD_DIR=$BUILD_DIR ./scripts/build.sh
cd "$BUILD_DIR"
exec ctest --output-on-failure -j"$(nproc)" "$@"
