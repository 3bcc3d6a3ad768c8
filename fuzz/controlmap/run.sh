#!/usr/bin/env bash
# Runs the fuzz targets of this project for a fixed number of inputs on copies of their seed
# corpora (the corpora in the repository are not changed). Usage: run.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:?build folder}
runs=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
corpora=$(cd "$here/../corpus" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in controlmap_config controlmap_nrpn preferences listing; do
    mkdir -p "$work/$target"
    cp "$corpora/${target/_/-}"/* "$work/$target"/
    "$build/fuzz_$target" -runs="$runs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" "$work/$target" 2>"$work/$target.log" || {
        tail -n 40 "$work/$target.log"
        echo "fuzz_$target: FAILED"
        exit 1
    }
    echo "fuzz_$target: $runs runs, no crash"
done
