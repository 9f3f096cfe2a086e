#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) into
# build-fuzz/ (or $FUZZ_BUILD_DIR) and runs each for the given seconds (default 60), $FUZZ_JOBS at a time
# (default 3). Exits non-zero when a target crashes, leaks, hangs, runs out of memory or reports undefined
# behaviour; the input that did it is kept in <build>/findings/<target>/ to be turned into a test case.
#   scripts/fuzz.sh [seconds] [target...]      (0 seconds: build only, the compile check)
# FUZZ_CXX_FLAGS replaces the optimisation and debug flags (the CI's compile check builds with "-O0 -DNDEBUG":
# no debug information, little optimisation); FUZZ_BUILD_JOBS sets the build's parallelism (default 3);
# FUZZ_CMAKE_ARGS adds configure arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-3}

flags=()
if [ -n "${FUZZ_CXX_FLAGS:-}" ]; then
  flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$FUZZ_CXX_FLAGS")
fi
read -r -a extra <<< "${FUZZ_CMAKE_ARGS:-}"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUV_FUZZ=ON "${flags[@]}" "${extra[@]}" >/dev/null
cmake --build "$build" -j"${FUZZ_BUILD_JOBS:-3}"
[ "$seconds" -gt 0 ] || exit 0

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < "$build/fuzz-targets.txt"
fi

# Longest input per target: a few records of a bank file, one request, one archive; short texts elsewhere.
max_len() {
  case "$1" in
    fuzz_dam_*|fuzz_http_request) echo 8192 ;;
    fuzz_db_unzip|fuzz_app_xls) echo 16384 ;;
    *) echo 4096 ;;
  esac
}

# The address sanitizer's suppressions name only libraries of the system (cmake/sanitizers/asan.supp).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:suppressions=$root/cmake/sanitizers/asan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_one() {
  local target=$1
  local work="$build/corpus/$target" findings="$build/findings/$target" log="$build/logs/$target.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  # New inputs go to the working corpus; the checked-in seeds stay as they are.
  if "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$(max_len "$target")" -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 -print_funcs=0 -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    echo "$target: ok, $(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') executions"
  else
    echo "$target: FAILED (log $log, input in $findings/)"
    return 1
  fi
}

status=0
pids=()
names=()
for target in "${targets[@]}"; do
  run_one "$target" &
  pids+=($!)
  names+=("$target")
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
exit $status
