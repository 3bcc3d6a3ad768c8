#!/usr/bin/env bash
# Builds and runs every test: the full tree under AddressSanitizer and UndefinedBehaviorSanitizer,
# the engine's thread stress tests under ThreadSanitizer, and a short run of the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKLEO_SANITIZE=ON >/dev/null
cmake --build build/debug -j "$jobs"
ctest --test-dir build/debug -j "$jobs" --output-on-failure --timeout 600

cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLEO_TSAN=ON -DKLEO_ENGINE_ONLY=ON >/dev/null
cmake --build build/tsan -j "$jobs"
TSAN_OPTIONS="halt_on_error=1" ctest --test-dir build/tsan -j "$jobs" -R 'Stress|Thread' --output-on-failure --timeout 600

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_BENCH=ON -DKLEO_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs" --target kleo_bench
build/release/bench/kleo_bench --benchmark_min_time=0.05 --benchmark_format=console | tail -n +1 >build/release/bench.txt
echo "benchmarks: $(grep -c '^BM_' build/release/bench.txt || true) measured (build/release/bench.txt)"
