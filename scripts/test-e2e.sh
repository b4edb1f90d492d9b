#!/usr/bin/env bash
# Builds and runs the end-to-end tests only. Each test starts an X server of its own (Xvfb), so
# no display is needed and the caller's display, if any, is left alone. Screenshots the tests
# take are kept in build/e2e-shots for looking at.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
cd "${BUILD_DIR:-build}"
exec ctest --output-on-failure -j"$(nproc)" -L e2e "$@"
