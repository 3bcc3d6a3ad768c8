#!/usr/bin/env bash
# Regenerates the README's pictures (docs/pictures) from a build folder (default build/release).
#
# The editor's pictures are the real editor, toolbar included, as a host shows it: the editor
# host tool loads the built instrument as a host does and opens its editor in a window of an X
# server of this script's own (Xvfb), over a fresh data folder that holds only the installed
# factory bank; clicks and keys (xdotool) choose the first factory sound in the toolbar's bank
# menu and then open the open page with the toolbar's page button, and ImageMagick's import
# takes each window as the server shows it. The factory library's sound map is drawn headless by
# the map's own code. ImageMagick scales the pictures down.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
cmake --build "$build" -j "${KLEO_JOBS:-3}" \
    --target kleovarn_vst kleo_vst_editor kleo_factory_bank kleo_factory_install kleo_factory_map >/dev/null
for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "readme-pictures: $tool is missing (tools/install-packages.sh tests)" >&2; exit 1; }
done
mkdir -p docs/pictures

work=$(mktemp -d)
xvfb=
host=
cleanup() {
    [ -n "$host" ] && kill "$host" 2>/dev/null || true
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Nothing of the user's: plug-in data and preferences below the scratch folder.
export KLEO_HOME="$work/home"
"$build/tools/factory/kleo_factory_install" "$build/factory/Trelline.kleobank" >/dev/null

# An X server of our own; it writes its display number once it takes clients.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n 1 "$work/display")"

# The editor host tool takes its commands on a pipe and says what happened on its output.
mkfifo "$work/commands"
"$build/tools/kleo_vst_editor" "$(find "$build/plugin" -maxdepth 1 -name 'kleovarn V Trelline.so' | head -n 1)" \
    <"$work/commands" >"$work/events" 2>"$work/host.log" &
host=$!
exec 4>"$work/commands"
# Waits for a line of the tool's output that starts with $1, for at most a minute.
await() {
    for _ in $(seq 600); do
        grep -q "^$1" "$work/events" && return 0
        kill -0 "$host" 2>/dev/null || break
        sleep 0.1
    done
    echo "readme-pictures: the editor host said no \"$1\" (its log: $(tail -n 3 "$work/host.log"))" >&2
    exit 1
}
# Idles the editor n times and waits until they are done; the page turns on the clock, so some
# time passes too.
idles=0
settle() {
    idles=$((idles + 1))
    echo "idle $1" >&4
    for _ in $(seq 600); do [ "$(grep -c '^idled' "$work/events")" -ge "$idles" ] && return 0; sleep 0.1; done
    echo "readme-pictures: the editor host stopped idling" >&2
    exit 1
}
await "open 0 1"
window=$(sed -n 's/^window 0 \([0-9]*\) .*/\1/p' "$work/events" | head -n 1)
settle 10

# The first sound of the factory bank's first sub-bank, through the toolbar's bank menu.
xdotool mousemove --window "$window" 77 11 click 1
settle 4
xdotool key Down Right Right Return
settle 10
sleep 0.5
settle 10
import -window "$window" "$work/front.png"

# The open page, through the toolbar's page button; its transition runs half a second.
xdotool mousemove --window "$window" 994 12 click 1
settle 10
sleep 1
settle 10
import -window "$window" "$work/open.png"
echo quit >&4
wait "$host" || true
host=

convert "$work/front.png" -resize 70% -strip -colors 256 docs/pictures/editor-front.png
convert "$work/open.png" -resize 70% -strip -colors 256 docs/pictures/editor-open.png
"$build/tools/factory/kleo_factory_map" "$build/factory/Trelline.kleobank" "$work/map.png" >/dev/null
convert "$work/map.png" -resize 50% -strip -colors 256 docs/pictures/sound-map.png
ls -l docs/pictures
