#!/usr/bin/env bash
# Builds the instrument and the effect in Release, installs both into the VST folder (below
# $KLEO_HOME when that is set, else ~/.vst) and plays the built-in phrase through the installed
# instrument, loaded by the offline host as a host loads it and given the demo's own sound by
# chunk, into out/demo.wav; then a built-in
# drum loop and drone through the installed effect, each note of the phrase opening it, into
# out/demo-fx.wav. One line per stage; the build's own output goes to build/release/demo-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "1/5 packages: checking the Debian packages the build needs"
tools/install-packages.sh all

mkdir -p build/release
log=build/release/demo-build.log
: >"$log"
step() {
    if ! "$@" >>"$log" 2>&1; then
        echo "failed: $* (the last lines of $log follow)" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
}

echo "2/5 build: compiling the instrument and the effect (Release; log in $log)"
step cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_TESTS=OFF
step cmake --build build/release -j "${KLEO_JOBS:-$(nproc)}"

vst_folder="$(build/release/plugin/kleo_vst_folder)"
echo "3/5 install: copying the plug-ins into $vst_folder"
step cmake --install build/release

mkdir -p out
echo "4/5 render: playing the built-in phrase through the installed plug-in into out/demo.wav"
step build/release/tools/kleo_fx_demo_patch --instrument build/release/demo.chunk
build/release/tools/kleo_vst_render "$vst_folder/kleovarn V Trelline.so" out/demo.wav \
    --chunk-in build/release/demo.chunk --require-sound "$@"
echo "5/5 render: playing the built-in input through the installed effect into out/demo-fx.wav"
step build/release/tools/kleo_fx_demo_patch build/release/demo-fx.chunk
build/release/tools/kleo_vst_render "$vst_folder/kleovarn V Trelline Efx.so" out/demo-fx.wav \
    --input-demo --chunk-in build/release/demo-fx.chunk --require-sound "$@"
