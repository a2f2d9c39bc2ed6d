#!/usr/bin/env bash
# The libFuzzer targets (fuzz/<target>_fuzzer.cpp), built in build-fuzz/ by
# clang++-14 with AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh TARGET SECONDS   fuzzes one target for that long, going on
#                                    after a finding; ends with a line of its
#                                    executions and findings
#   scripts/fuzz.sh --check [RUNS]   every target over its seed corpus plus
#                                    RUNS new executions (default 2000), as
#                                    many at once as there are cores; fails on
#                                    any finding (scripts/test.sh runs this)
#   scripts/fuzz.sh --list           the targets
#
# The seed corpus fuzz/corpus/TARGET is only read: new inputs go to
# build-fuzz/corpus/TARGET, findings to build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz

targets() {
  for source in "$root"/fuzz/*_fuzzer.cpp; do
    name=$(basename "$source" .cpp)
    echo "${name%_fuzzer}"
  done
}

build_targets() {
  command -v clang++-14 >/dev/null || { echo "clang++-14 is missing: run scripts/install-deps.sh" >&2; exit 1; }
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DGANTRY_DOS=OFF -DGANTRY_WINDOWS=OFF -DGANTRY_STATIC_PROGRAMS=OFF -DGANTRY_FUZZ=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fuzz_targets >/dev/null
}

# Options every run shares. A program ends the DOS way, leaving its heap to
# DOS, so the leak check stays off (as in the sanitizer build of the tests).
common=(-max_len=4096 -timeout=60 -rss_limit_mb=2048 -detect_leaks=0 -print_final_stats=1)
export UBSAN_OPTIONS=print_stacktrace=1

check_one() {
  local target=$1 runs=$2 fresh
  fresh=$(mktemp -d)
  if "$build/bin/fuzz_$target" "${common[@]}" -runs="$runs" -seed=1 -artifact_prefix="$fresh/" \
      "$fresh" "$root/fuzz/corpus/$target" >"$fresh/log" 2>&1; then
    echo "fuzz $target: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$fresh/log" | grep -o '[0-9]*$') executions, no findings"
    rm -rf "$fresh"
  else
    echo "fuzz $target: FINDING (log and input in $fresh)"
    grep -E "fuzz oracle|ERROR|SUMMARY" "$fresh/log" | head -5
    return 1
  fi
}

case "${1:-}" in
  --list)
    targets
    ;;
  --check)
    runs=${2:-2000}
    build_targets
    export -f check_one
    export root build runs
    export COMMON="${common[*]}"
    targets | xargs -P "$(nproc)" -I{} bash -c 'common=($COMMON); check_one {} "$runs"'
    ;;
  ""|-*)
    echo "usage: scripts/fuzz.sh TARGET SECONDS | --check [RUNS] | --list" >&2
    exit 2
    ;;
  *)
    target=$1
    seconds=${2:?how many seconds}
    [ -f "$root/fuzz/${target}_fuzzer.cpp" ] || { echo "no target $target (scripts/fuzz.sh --list)" >&2; exit 2; }
    build_targets
    corpus=$build/corpus/$target findings=$build/findings/$target
    mkdir -p "$corpus" "$findings"
    log=$build/fuzz-$target.log
    # Fork mode goes on after a finding; each finding's input is kept.
    "$build/bin/fuzz_$target" "${common[@]}" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -max_total_time="$seconds" -artifact_prefix="$findings/" "$corpus" "$root/fuzz/corpus/$target" \
      >"$log" 2>&1 || true
    last=$(grep -E '^#[0-9]+: cov' "$log" | tail -1)
    executions=$(echo "$last" | sed -E 's/^#([0-9]+):.*/\1/')
    crashes=$(echo "$last" | sed -E 's|.*oom/timeout/crash: ([0-9]+)/([0-9]+)/([0-9]+).*|\1 \2 \3|')
    read -r ooms timeouts crashed <<<"$crashes"
    inputs=$(find "$findings" -type f | wc -l)
    echo "fuzz $target: ${executions:-0} executions in $seconds s, $((ooms + timeouts + crashed)) findings" \
      "($crashed crashes, $timeouts timeouts, $ooms out of memory; $inputs inputs in $findings; log $log)"
    ;;
esac
