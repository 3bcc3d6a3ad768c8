#!/usr/bin/env bash
# Builds the engine in Release and plays a short phrase through it into out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)" --target kleo_render_demo
mkdir -p out
build/release/tools/kleo_render_demo out/demo.wav
