#!/usr/bin/env bash
# Regenerates the README's pictures (docs/pictures) from a build folder (default build/release):
# the editor's front page and open page as the artwork generator draws them with their controls,
# and the factory library's sound map as the map's own code draws it headless (the map builder's
# background picture with the view's markers). ImageMagick scales them down.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cmake --build "$build" -j "${KLEO_JOBS:-3}" --target kleo_bitmaps kleo_factory_bank kleo_factory_map >/dev/null
mkdir -p docs/pictures
preview="$build/resources/artwork/preview"
convert "$preview/front-0.png" -resize 70% -strip -colors 256 docs/pictures/editor-front.png
convert "$preview/open-0.png" -resize 70% -strip -colors 256 docs/pictures/editor-open.png
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/factory/kleo_factory_map" "$build/factory/Trelline.kleobank" "$work/map.png" >/dev/null
convert "$work/map.png" -resize 50% -strip -colors 256 docs/pictures/sound-map.png
ls -l docs/pictures
