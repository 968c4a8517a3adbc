#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (in build-fuzz/, only what changed) and
# runs each for the given time:
#   tools/fuzz.sh [seconds per target, default 30] [target ...]   (default: every fuzz_* target)
# Each target starts from its seed corpus fuzz/corpus/<name>/ and from what earlier runs
# found (build-fuzz/corpus/<name>/). A crash, leak, sanitizer report or time-out (10 s per
# input) is saved as build-fuzz/findings/<target>/<kind>-<hash> and ends the script with
# status 1; reproduce it with build-fuzz/bin/<target> <that file>. Full logs are in
# build-fuzz/logs/.
set -euo pipefail

seconds=${1:-30}
shift || true
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja >/dev/null && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
    -DDREVIK_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" --target drevik_fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for program in "$build"/bin/fuzz_*; do targets+=("$(basename "$program")"); done
fi

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# Two frames of allocation stacks instead of thirty more than double the speed of the
# string-heavy targets; run a saved finding again with ASAN_OPTIONS= for full stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=2}
mkdir -p "$build/logs"
failed=0
printf '%-22s %12s %12s %s\n' target executions "per second" result
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  mkdir -p "$build/corpus/$name" "$build/findings/$target"
  log=$build/logs/$target.log
  status=0
  "$build/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target/" "$build/corpus/$name" "$root/fuzz/corpus/$name" >"$log" 2>&1 ||
    status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$status" -eq 0 ]; then
    result=ok
  else
    result="FAILED (status $status, see $log)"
    failed=1
    tail -40 "$log" >&2
  fi
  printf '%-22s %12s %12s %s\n' "$target" "${executions:--}" "${rate:--}" "$result"
done
exit $failed
