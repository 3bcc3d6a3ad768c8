#!/usr/bin/env bash
# Builds and runs every test: the full tree under AddressSanitizer and UndefinedBehaviorSanitizer,
# the cross-thread tests under ThreadSanitizer, the fuzz targets, and a short run of the benchmarks.
# Installs the Debian packages it needs first when any is missing (tools/debian-packages.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-packages.sh tests
jobs="${KLEO_JOBS:-$(nproc)}"

cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKLEO_SANITIZE=ON >/dev/null
cmake --build build/debug -j "$jobs"
# The layers, from what the compiler read and what the libraries need: a dependency that runs from
# a lower layer to a higher one fails the run before the tests.
python3 tools/check-layers.py build/debug
# Under a virtual X server: the editor tests open real windows and click them. There a missing
# server or tool fails those tests instead of skipping them. The server must not reset when its
# last client goes (Xvfb's default): test processes come and go at every moment, and one that
# connects while the server resets has its connection dropped and dies of SIGPIPE at its first
# request.
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
KLEO_REQUIRE_X=1 "${xvfb[@]}" ctest --test-dir build/debug -j "$jobs" --output-on-failure --timeout 600

# ThreadSanitizer: the cross-thread tests, those labelled "thread" (tests/CMakeLists.txt), built by
# their target kleo_thread_tests. They and the benchmarks get a virtual X server of their own too:
# with no display named, the GUI library connects to ":0", whatever server that is, and the process
# ends when that server goes away.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLEO_TSAN=ON -DKLEO_ENGINE_ONLY=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target kleo_thread_tests
TSAN_OPTIONS="halt_on_error=1" "${xvfb[@]}" ctest --test-dir build/tsan -j "$jobs" -L thread --output-on-failure --timeout 600

# Fuzz targets (libFuzzer needs clang): a short, fixed number of runs on each seed corpus.
if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DKLEO_FUZZ=ON -DKLEO_TESTS=OFF >/dev/null
    fuzzers=$(ninja -C build/fuzz -t targets all | sed -n 's/^\([a-z][A-Za-z0-9_]*[Ff]uzz[A-Za-z0-9_]*\): .*/\1/p' | grep -v '^cmake_' | sort -u)
    cmake --build build/fuzz -j "$jobs" --target $fuzzers
    ctest --test-dir build/fuzz -j "$jobs" --output-on-failure --timeout 600
    if [ -f fuzz/controlmap/CMakeLists.txt ]; then
        CC=clang CXX=clang++ cmake -S fuzz/controlmap -B build/fuzz-controlmap -G Ninja >/dev/null
        cmake --build build/fuzz-controlmap -j "$jobs"
        fuzz/controlmap/run.sh build/fuzz-controlmap 2000
    fi
fi

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_BENCH=ON -DKLEO_TESTS=OFF >/dev/null
cmake --build build/release -j "$jobs" --target kleo_bench
"${xvfb[@]}" build/release/bench/kleo_bench --benchmark_min_time=0.05 --benchmark_format=console | tail -n +1 >build/release/bench.txt
echo "benchmarks: $(grep -c '^BM_' build/release/bench.txt || true) measured (build/release/bench.txt)"
