#!/usr/bin/env bash
# Runs both control-map fuzz targets for a fixed number of inputs on copies of their seed
# corpora (the corpora in the repository are not changed). Usage: run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build folder}
runs=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
corpora=$(cd "$here/../corpus" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in config nrpn; do
    mkdir -p "$work/$target"
    cp "$corpora/controlmap-$target"/* "$work/$target"/
    "$build/fuzz_controlmap_$target" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" "$work/$target" 2>"$work/$target.log" || {
        tail -n 40 "$work/$target.log"
        echo "fuzz_controlmap_$target: FAILED"
        exit 1
    }
    echo "fuzz_controlmap_$target: $runs runs, no crash"
done
