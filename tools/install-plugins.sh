#!/usr/bin/env bash
# Builds the instrument and the effect (Release, in build/release) and installs them: both
# plug-ins into the VST folder, and the factory bank into the data folder's auto-load folder, from
# where the next instance imports it once as a read-only factory bank listed first. Below
# $KLEO_HOME when that is set. The user's own banks and edits are never touched, and installing
# again adds nothing. The build's output goes to build/release/install-build.log.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-packages.sh all
mkdir -p build/release
log=build/release/install-build.log
: >"$log"
step() {
    if ! "$@" >>"$log" 2>&1; then
        echo "failed: $* (the last lines of $log follow)" >&2
        tail -n 20 "$log" >&2
        exit 1
    fi
}
echo "build: compiling the plug-ins and packing the factory bank (Release; log in $log)"
step cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKLEO_TESTS=OFF
step cmake --build build/release -j "${KLEO_JOBS:-$(nproc)}" --target kleovarn_vst kleovarn_fx_vst \
    kleo_vst_folder kleo_factory_bank kleo_factory_install
echo "install: the plug-ins into $(build/release/plugin/kleo_vst_folder), the factory bank into the auto-load folder"
step cmake --install build/release
tail -n 1 "$log"
