#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (GUI tests on
# a virtual display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
test -x build/Quillon_artefacts/Release/Standalone/Quillon
test -d build/Quillon_artefacts/Release/VST3/Quillon.vst3
xvfb-run -a ctest --test-dir build --output-on-failure --parallel "$(nproc)"
