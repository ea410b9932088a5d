#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (GUI tests on
# a virtual display), then runs the tests of the audio-thread hand-overs again
# under ThreadSanitizer, the window's and pages' tests under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the whole headless suite again built by Clang with
# AddressSanitizer and UndefinedBehaviorSanitizer, followed by a short run of
# every fuzz target (scripts/fuzz.sh runs one for longer).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
test -x build/Quillon_artefacts/Release/Standalone/Quillon
test -d build/Quillon_artefacts/Release/VST3/Quillon.vst3
xvfb-run -a ctest --test-dir build --output-on-failure --parallel "$(nproc)"

# Test programs whose threads share state with the audio thread, and the background jobs handing their results
# back to the window, under ThreadSanitizer; that window test under AddressSanitizer too. The window and the
# framework are built again with each sanitizer, only as far as these tests need; one ThreadSanitizer build
# serves both kinds, so that its libraries are compiled once.
threaded_tests=(engine_headphone_eq_test engine_solo_mute_state_test engine_render_gate_test
    engine_playback_engine_test engine_playback_engine_threads_test engine_playback_engine_stalls_test
    engine_playback_output_stage_test engine_playback_engine_realtime_test engine_background_job_registry_test)
cmake -S . -B build-thread-gui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_BUILD_BENCHMARKS=OFF -DQUILLON_SANITIZER=thread
cmake --build build-thread-gui --parallel "$(nproc)" --target "${threaded_tests[@]}" editor_background_jobs_test \
    views_programme_paint_recording_test
for program in "${threaded_tests[@]}"; do
    TSAN_OPTIONS="halt_on_error=1" "build-thread-gui/tests/$program"
done
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/editor/thread_sanitizer.supp" \
    xvfb-run -a build-thread-gui/tests/editor_background_jobs_test
# The busy pages painted in bands on several threads, with text no earlier paint used.
TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/editor/thread_sanitizer.supp" \
    xvfb-run -a build-thread-gui/tests/views_programme_paint_recording_test

# The window's and the pages' tests (editor, views) under AddressSanitizer and UndefinedBehaviorSanitizer, the
# application's shared code and the framework built again with them, only as far as these tests need.
gui_tests=()
for source in tests/editor/*_test.cpp tests/views/*/*_test.cpp; do
    name=${source#tests/}
    name=${name%.cpp}
    gui_tests+=("${name//\//_}")
done
cmake -S . -B build-address-gui -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILLON_BUILD_BENCHMARKS=OFF -DQUILLON_SANITIZER=address,undefined
cmake --build build-address-gui --parallel "$(nproc)" --target "${gui_tests[@]}"
# With the leak check: the tests keep the framework's GUI to the end of the program, held where the checker sees
# it. Four programs at a time on one display.
mkdir -p build-address-gui/test-logs
printf '%s\n' "${gui_tests[@]}" >build-address-gui/test-logs/programs
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
    xvfb-run -a xargs -a build-address-gui/test-logs/programs -P 4 -I{} sh -c \
    'build-address-gui/tests/{} >build-address-gui/test-logs/{}.log 2>&1 ||
        { echo "{} failed under AddressSanitizer and UndefinedBehaviorSanitizer:"; tail -n 80 build-address-gui/test-logs/{}.log; exit 1; }' >&2

# Clang, AddressSanitizer and UndefinedBehaviorSanitizer: the libraries, every headless test (the fuzz targets'
# regression cases among them) and the fuzz targets, in one build.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQUILLON_BUILD_APP=OFF -DQUILLON_BUILD_BENCHMARKS=OFF \
    -DQUILLON_SANITIZER=address,undefined -DQUILLON_BUILD_FUZZERS=ON
cmake --build build-asan --parallel "$(nproc)"
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
    ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"

# About 30 s of fuzzing for every target, all at once.
fuzz_targets=(bw64 adm spatial dbmd mp4 headphone_profile sofa_checks headphone_profile_store update_check settings stereo_reference)
mkdir -p build-asan/fuzz-logs
pids=()
for target in "${fuzz_targets[@]}"; do
    scripts/fuzz.sh "$target" 30 >"build-asan/fuzz-logs/$target.log" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!fuzz_targets[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "fuzz target ${fuzz_targets[$i]} found a fault:" >&2
        tail -n 60 "build-asan/fuzz-logs/${fuzz_targets[$i]}.log" >&2
        failed=1
    fi
done
[ "$failed" -eq 0 ]
echo "fuzz targets: ${fuzz_targets[*]}: no finding"
