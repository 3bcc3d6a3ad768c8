#!/usr/bin/env bash
# Builds the instrument and the effect in Release, installs both into the VST folder (below
# $KLEO_HOME when that is set, else ~/.vst) and plays the built-in phrase through the installed
# instrument, loaded by the offline host as a host loads it and given the demo's own sound by
# chunk, into out/demo.wav; then a built-in
# drum loop and drone through the installed effect, each note of the phrase opening it, into
# out/demo-fx.wav. The install also puts the factory bank into the data folder's auto-load folder;
# the demo then plays the phrase through a few factory sounds (out/factory-*.wav) and draws the
# factory library's sound map (out/factory-map.png). One line per stage; the build's own output
# goes to build/release/demo-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "1/7 packages: checking the Debian packages the build needs"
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

echo "2/7 build: compiling the instrument and the effect (Release; log in $log)"
step cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_TESTS=OFF
step cmake --build build/release -j "${KLEO_JOBS:-$(nproc)}"

vst_folder="$(build/release/plugin/kleo_vst_folder)"
echo "3/7 install: copying the plug-ins into $vst_folder and the factory bank into the auto-load folder"
step cmake --install build/release

mkdir -p out
echo "4/7 render: playing the built-in phrase through the installed plug-in into out/demo.wav"
step build/release/tools/kleo_fx_demo_patch --instrument build/release/demo.chunk
build/release/tools/kleo_vst_render "$vst_folder/kleovarn V Trelline.so" out/demo.wav \
    --chunk-in build/release/demo.chunk --require-sound "$@"
echo "5/7 render: playing the built-in input through the installed effect into out/demo-fx.wav"
step build/release/tools/kleo_fx_demo_patch build/release/demo-fx.chunk
build/release/tools/kleo_vst_render "$vst_folder/kleovarn V Trelline Efx.so" out/demo-fx.wav \
    --input-demo --chunk-in build/release/demo-fx.chunk --require-sound "$@"
echo "6/7 render: the phrase through six factory sounds into out/factory-*.wav"
step build/release/tools/factory/kleo_factory_demo "$vst_folder/kleovarn V Trelline.so" resources/factory out \
    Pads/Velvet_Fifths Basses/Sync_Growl Leads/Classic_Line FM/Tube_Bell Sequences/Echo_Steps Keyboards/Electric_Piano
echo "7/7 map: drawing the factory library's sound map into out/factory-map.png"
# The map is drawn by the GUI library's code; without a display of our own it gets a virtual one.
headless=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then headless=(xvfb-run -a); fi
step "${headless[@]}" build/release/tools/factory/kleo_factory_map build/release/factory/Trelline.kleobank out/factory-map.png
