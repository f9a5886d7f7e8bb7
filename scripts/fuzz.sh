#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) into ./build-fuzz and runs each one for SECONDS
# (default 60) on its seed corpus fuzz/corpus/<target>.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: block xml message script
#
# New inputs the fuzzer finds go to build-fuzz/corpus/<target>, crashing inputs to
# build-fuzz/artifacts/<target>/. Exits non-zero when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
if [ $# -gt 0 ]; then shift; fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(block xml message script); fi

./scripts/install-deps.sh

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $sanitizers -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" \
  -DVITRANT_BUILD_TESTS=OFF -DVITRANT_BUILD_BENCH=OFF -DVITRANT_BUILD_FUZZ=ON >/dev/null
build_targets=()
for t in "${targets[@]}"; do build_targets+=("fuzz_$t"); done
cmake --build build-fuzz --parallel "${FUZZ_BUILD_JOBS:-2}" --target "${build_targets[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
passed=0
failed=0
for t in "${targets[@]}"; do
  scratch="build-fuzz/corpus/$t"
  artifacts="build-fuzz/artifacts/$t/"
  mkdir -p "$scratch" "$artifacts"
  echo "== fuzz_$t: $seconds s"
  # The scratch folder comes first, so that new inputs land there and the kept
  # seeds stay as they are.
  if "build-fuzz/fuzz/fuzz_$t" "$scratch" "fuzz/corpus/$t" \
      -max_total_time="$seconds" -max_len=65536 -timeout=30 -rss_limit_mb=4096 \
      -artifact_prefix="$artifacts" -print_final_stats=1 >"build-fuzz/fuzz_$t.log" 2>&1; then
    passed=$((passed + 1))
    grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' \
      "build-fuzz/fuzz_$t.log" || true
  else
    failed=$((failed + 1))
    tail -n 60 "build-fuzz/fuzz_$t.log"
    echo "fuzz_$t failed; the input is in $artifacts"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
