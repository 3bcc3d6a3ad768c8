#!/usr/bin/env bash
# Builds the instrument in Release, installs it into the VST folder (below $KLEO_HOME when that is
# set, else ~/.vst) and plays the built-in phrase through the installed plug-in, loaded by the
# offline host as a host loads it, into out/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_TESTS=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
cmake --install build/release
vst_folder="$(build/release/plugin/kleo_vst_folder)"
mkdir -p out
build/release/tools/kleo_vst_render "$vst_folder/kleovarn V Trelline.so" out/demo.wav --require-sound
