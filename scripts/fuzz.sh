#!/usr/bin/env bash
# Runs one fuzz target of a fuzzing build (scripts/test.sh makes one in build-asan/):
#
#     scripts/fuzz.sh TARGET [SECONDS] [more libFuzzer options]
#
# TARGET is bw64, adm, spatial, dbmd, mp4, headphone_profile, sofa_checks, headphone_profile_store, update_check,
# stereo_reference or settings; SECONDS (default 30) bounds the run, 0 runs until a finding. The run starts from
# the target's corpus in fuzz/corpus/, its regression cases and the shared real files; what it learns goes to
# build-asan/fuzz-corpus/TARGET (outside the repository) and any finding to build-asan/fuzz-findings/. An input
# that takes over 10 s or over 2 GB is a finding, like a crash.
# Examples: `scripts/fuzz.sh adm 3600 -jobs=4 -workers=4`, `scripts/fuzz.sh mp4 0 -runs=10000000`.
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=${2:-30}
shift $(($# < 2 ? $# : 2))
build=${QUILLON_FUZZ_BUILD:-build-asan}
fixtures=../shared/fixtures

seeds=("fuzz/corpus/$target")
[ -d "fuzz/regressions/$target" ] && seeds+=("fuzz/regressions/$target")
case $target in
    bw64) max_len=65536; dict=bw64; seeds+=("$fixtures/bw64" "$fixtures/adm-wav") ;;
    adm) max_len=140000; dict=adm; seeds+=("$fixtures/adm-xml" "$fixtures/hostile") ;;
    spatial) max_len=140000; dict=adm; seeds+=("$fixtures/adm-xml" "$fixtures/hostile") ;;
    dbmd) max_len=8192; dict= ;;
    mp4) max_len=16384; dict=mp4 ;;
    headphone_profile) max_len=70000; dict=headphone_profile ;;
    sofa_checks) max_len=4096; dict=; seeds+=(/usr/share/libmysofa) ;;
    headphone_profile_store) max_len=16384; dict=headphone_profile_store ;;
    update_check) max_len=8192; dict=update_check ;;
    stereo_reference) max_len=16384; dict=stereo_reference; seeds+=("$fixtures/bw64") ;;
    settings) max_len=8192; dict=settings ;;
    *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
esac
existing=()
for folder in "${seeds[@]}"; do
    [ -d "$folder" ] && existing+=("$folder")
done

work="$build/fuzz-corpus/$target"
findings="$build/fuzz-findings/$target"
mkdir -p "$work" "$findings"
options=(-timeout=10 -rss_limit_mb=2048 -max_len="$max_len" -max_total_time="$seconds"
    -artifact_prefix="$findings/" -print_final_stats=1)
[ -n "$dict" ] && options+=(-dict="fuzz/$dict.dict")
exec "$build/fuzz/fuzz_$target" "${options[@]}" "$@" "$work" "${existing[@]}"
