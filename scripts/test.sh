#!/usr/bin/env bash
# Installs what is needed, then builds and tests three times (Release with
# warnings as errors under g++ and under clang; AddressSanitizer +
# UndefinedBehaviorSanitizer), checks the
# formatting, smoke-runs the benchmarks, and runs every fuzz target for a
# bounded time (fuzz_exports for 60 seconds).
set -euo pipefail
cd "$(dirname "$0")/.."
VEK_SETUP_NO_BUILD=1 scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${VEK_FUZZ_SECONDS:-60}
component_fuzz_seconds=${VEK_COMPONENT_FUZZ_SECONDS:-20}

step() { printf '\n=== %s ===\n' "$*"; }

# Runs ctest in a build directory and adds its test count to the total.
total_passed=0
run_ctest() {
  local dir=$1 log
  log=$(mktemp)
  shift
  env "$@" ctest --test-dir "$dir" --output-on-failure -j "$jobs" | tee "$log"
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  rm -f "$log"
  total_passed=$((total_passed + ${n:-0}))
}

step "formatting"
git ls-files '*.h' '*.cpp' '*.c' | xargs clang-format-14 --dry-run -Werror

step "Release build, warnings as errors"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_WERROR=ON
cmake --build build-release -j "$jobs"
run_ctest build-release

step "clang build, warnings as errors"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEK_WERROR=ON \
  -DVEK_BUILD_BENCH=OFF
cmake --build build-clang -j "$jobs"
run_ctest build-clang

step "AddressSanitizer + UndefinedBehaviorSanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVEK_SANITIZE=ON -DVEK_BUILD_BENCH=OFF
cmake --build build-asan -j "$jobs"
run_ctest build-asan ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

step "benchmarks (smoke run)"
for b in $(find build-release/bench -type f -executable -name 'bench_*' | sort); do
  "$b" --benchmark_min_time=0.01 >/dev/null
  echo "ok $b"
done

step "fuzz targets (clang, libFuzzer)"
CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVEK_FUZZ=ON -DVEK_BUILD_TESTS=OFF -DVEK_BUILD_BENCH=OFF
cmake --build build-fuzz -j "$jobs"
for target in $(find build-fuzz/fuzz -type f -executable -name 'fuzz_*' | sort); do
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  # A seed_<name> program beside a target writes seed inputs made by the fixture builders.
  seeder="$(dirname "$target")/seed_${name#fuzz_}"
  [ -x "$seeder" ] && "$seeder" "$corpus"
  # Inputs that fuzzing once found failing start every run.
  [ -d "fuzz/regressions/$name" ] && cp fuzz/regressions/"$name"/* "$corpus"/
  seconds=$component_fuzz_seconds
  [ "$name" = fuzz_exports ] && seconds=$fuzz_seconds
  echo "fuzzing $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
      -artifact_prefix="build-fuzz/$name-" "$corpus" >"build-fuzz/$name.log" 2>&1; then
    tail -n 60 "build-fuzz/$name.log"
    echo "fuzz target $name failed"
    exit 1
  fi
  tail -n 1 "build-fuzz/$name.log"
done

step "all checks passed"
echo "tests: ${total_passed} passed, 0 failed"
