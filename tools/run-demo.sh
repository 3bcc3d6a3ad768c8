#!/usr/bin/env bash
# Builds the instrument in Release, installs it into the VST folder (below $KLEO_HOME when that is
# set, else ~/.vst) and plays the built-in phrase through the installed plug-in, loaded by the
# offline host as a host loads it, into out/demo.wav. One line per stage; the build's own output
# goes to build/release/demo-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "1/4 packages: checking the Debian packages the build needs"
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

echo "2/4 build: compiling the instrument (Release; log in $log)"
step cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_TESTS=OFF
step cmake --build build/release -j "${KLEO_JOBS:-$(nproc)}"

vst_folder="$(build/release/plugin/kleo_vst_folder)"
echo "3/4 install: copying the plug-in into $vst_folder"
step cmake --install build/release

mkdir -p out
echo "4/4 render: playing the built-in phrase through the installed plug-in into out/demo.wav"
build/release/tools/kleo_vst_render "$vst_folder/kleovarn V Trelline.so" out/demo.wav --require-sound "$@"
