#!/usr/bin/env bash
# Installs what is needed, builds into build/ (or $BUILD_DIR) and runs every test. The
# end-to-end tests start an X server of their own (Xvfb) each, so no display is needed.
# CI sets QC_WERROR=ON so that warnings fail the build; a user's build only shows them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
./scripts/install-deps.sh
BUILD_DIR=$BUILD_DIR ./scripts/build.sh -DQC_WERROR="${QC_WERROR:-OFF}"
cd "$BUILD_DIR"
exec ctest --output-on-failure -j"$(nproc)" "$@"
