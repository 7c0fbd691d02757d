#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a scratch copy of
# its seed corpus. Fails on any crash, leak, sanitizer report, timeout or memory blow-up; the
# input that caused it is kept in fuzz/artifacts/ for reproduction
# (build-fuzz/fuzz/<target> fuzz/artifacts/<file>).
# Usage: .ci/fuzz.sh [seconds per target]   (default 60; .ci/run gives 15; hours for a deep run)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${QUILLET_FUZZ_BUILD:-build-fuzz}
seconds=${1:-${QUILLET_FUZZ_SECONDS:-60}}
if [[ ! $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz: the seconds per target must be a positive number, not \"$seconds\"" >&2
  exit 2
fi
targets=(fuzz_record_reader fuzz_input_spec fuzz_option fuzz_run)

cmake -S . -B "$build" -DQUILLET_FUZZ=ON -DBUILD_TESTING=OFF -DQUILLET_BENCH=OFF \
  -DQUILLET_WERROR=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

# The targets run side by side: each is bounded by its own time, and they share nothing.
declare -A pids
for target in "${targets[@]}"; do
  mkdir -p "$scratch/$target/corpus" "$scratch/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$scratch/$target/corpus/"
  max_len=4096
  [[ $target == fuzz_record_reader ]] && max_len=16384
  "$PWD/$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$scratch/$target/artifacts/" "$scratch/$target/corpus" \
    > "$scratch/$target/log" 2>&1 &
  pids[$target]=$!
done

failed=()
for target in "${targets[@]}"; do
  status=0
  wait "${pids[$target]}" || status=$?
  log="$scratch/$target/log"
  # A report that did not end the process still fails the run.
  if grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|==ERROR' "$log"; then
    if ((status == 0)); then
      status=1
    fi
  fi
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  if ((status != 0)); then
    failed+=("$target")
    echo "== $target FAILED (exit $status); log:"
    tail -n 80 "$log"
    mkdir -p fuzz/artifacts
    cp "$scratch/$target/artifacts/"* fuzz/artifacts/ 2> /dev/null || true
  else
    echo "== $target passed: ${runs:-?} runs in ${seconds} s"
  fi
done

if ((${#failed[@]} > 0)); then
  echo "fuzzing failed: ${failed[*]} (inputs kept in fuzz/artifacts/)"
  exit 1
fi
echo "fuzzing passed"
