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

# Each target with the longest input it may be given: the configuration reader's must reach the
# few kilobytes in which an XML document nests thousands of levels deep.
for entry in controlmap_config:65536 controlmap_nrpn:4096 preferences:4096 listing:4096; do
    target=${entry%%:*}
    max_len=${entry##*:}
    mkdir -p "$work/$target"
    cp "$corpora/${target/_/-}"/* "$work/$target"/
    "$build/fuzz_$target" -runs="$runs" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$work/" "$work/$target" 2>"$work/$target.log" || {
        tail -n 40 "$work/$target.log"
        echo "fuzz_$target: FAILED"
        exit 1
    }
    echo "fuzz_$target: $runs runs, no crash"
done
