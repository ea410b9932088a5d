#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (GUI tests on
# a virtual display), then runs the tests of the audio-thread hand-overs again
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
test -x build/Quillon_artefacts/Release/Standalone/Quillon
test -d build/Quillon_artefacts/Release/VST3/Quillon.vst3
xvfb-run -a ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# Test programs whose threads share state with the audio thread.
threaded_tests=(engine_headphone_eq_test engine_solo_mute_state_test)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_BUILD_APP=OFF -DQUILLON_BUILD_BENCHMARKS=OFF -DQUILLON_SANITIZER=thread
cmake --build build-tsan --parallel "$(nproc)" --target "${threaded_tests[@]}"
for program in "${threaded_tests[@]}"; do
    TSAN_OPTIONS="halt_on_error=1" "build-tsan/tests/$program"
done
