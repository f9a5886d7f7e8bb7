#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test; then each fuzz target
# briefly over its kept corpus, so that a fault found once stays found.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600
./scripts/fuzz.sh "${FUZZ_SECONDS:-15}"
