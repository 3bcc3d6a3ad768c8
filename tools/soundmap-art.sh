#!/usr/bin/env bash
# Draws the sound map's images with ImageMagick and writes them, as the PNG statics the sound-map
# classes declare (Class::name_png and Class::name_pngSize), into soundmap/SoundMapArt.cpp.
# Run it after changing a picture here and commit both: the build itself needs no ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
out=soundmap/SoundMapArt.cpp
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# SOUNDMAP_ART_PREVIEW=<folder> also leaves the PNGs there to look at.
preview=${SOUNDMAP_ART_PREVIEW:-}
font=DejaVu-Sans-Bold

images=()
# draw <Class> <name> <convert arguments...>: one image, written as $work/<Class>_<name>.png
draw() {
    local cls=$1 name=$2
    shift 2
    convert "$@" -strip "PNG32:$work/${cls}_${name}.png"
    images+=("$cls:$name")
}

# The morph cursor: a cross whose centre (8, 8) is the hot spot, and an "M" for morphing.
draw CMorpherUtil arrowMorph -size 24x24 xc:none \
    -stroke black -strokewidth 3 -draw "line 8,1 8,15" -draw "line 1,8 15,8" \
    -stroke white -strokewidth 1 -draw "line 8,1 8,15" -draw "line 1,8 15,8" \
    -stroke black -strokewidth 1 -fill cyan -draw "circle 8,8 10,8" \
    -stroke none -fill black -draw "rectangle 13,14 23,23" \
    -fill cyan -font $font -pointsize 10 -draw "text 13,22 'M'"

# Buttons of the window: a rounded plate with a label saying what the button does. "down" is the
# pressed look (darker, the label moved by one pixel).
plate() {  # plate <Class> <name> <w> <h> <fill> <label colour> <label> <pointsize> [down]
    local cls=$1 name=$2 w=$3 h=$4 fill=$5 ink=$6 label=$7 pt=$8 down=${9:-}
    local off=0 edge="#101211"
    if [ -n "$down" ]; then off=1; edge="#dce0df"; fi
    draw "$cls" "$name" -size "${w}x${h}" xc:none \
        -fill "$fill" -stroke "$edge" -strokewidth 1 -draw "roundrectangle 0,0 $((w - 1)),$((h - 1)) 4,4" \
        -stroke none -fill "$ink" -font $font -pointsize "$pt" -gravity center \
        -draw "text $off,$off '$label'"
}
up="#4a4e4c"; dn="#1e201f"; ink="#dce0df"

# Zoom buttons, 34 x 23.
for pair in "zoomout|-" "zoomin|+" "zoomactual|1:1" "zoomfill|fit"; do
    n=${pair%%|*}; l=${pair#*|}
    pt=14; [ ${#l} -gt 1 ] && pt=10
    plate CPresetBrowser "$n" 34 23 $up $ink "$l" $pt
    plate CPresetBrowser "${n}down" 34 23 $dn "#9fe8c8" "$l" $pt down
done

# Browser toolbar, 38 x 23: the snapshot memories #1 to #4 empty (outlined), taken (lit) and
# pressed; history, view and tools buttons; the bar's background.
for i in 1 2 3 4; do
    draw CPresetBrowserBar "snap$i" -size 38x23 xc:none \
        -fill "#2c2e2d" -stroke "#8c908f" -strokewidth 1 -draw "roundrectangle 0,0 37,22 4,4" \
        -stroke none -fill "#8c908f" -font $font -pointsize 11 -gravity center -draw "text 0,0 '#$i'"
    draw CPresetBrowserBar "snap${i}on" -size 38x23 xc:none \
        -fill "#2f8f5f" -stroke "#101211" -strokewidth 1 -draw "roundrectangle 0,0 37,22 4,4" \
        -stroke none -fill white -font $font -pointsize 11 -gravity center -draw "text 0,0 '#$i'"
    plate CPresetBrowserBar "snap${i}down" 38 23 $dn "#9fe8c8" "#$i" 11 down
done
plate CPresetBrowserBar arrowprevious 38 23 $up $ink "<" 14
plate CPresetBrowserBar arrowpreviousdown 38 23 $dn "#9fe8c8" "<" 14 down
plate CPresetBrowserBar arrownext 38 23 $up $ink ">" 14
plate CPresetBrowserBar arrownextdown 38 23 $dn "#9fe8c8" ">" 14 down
plate CPresetBrowserBar map 38 23 $up $ink "MAP" 9
plate CPresetBrowserBar mapdown 38 23 $dn "#9fe8c8" "MAP" 9 down
plate CPresetBrowserBar columns 38 23 $up $ink "LIST" 9
plate CPresetBrowserBar columnsdown 38 23 $dn "#9fe8c8" "LIST" 9 down
plate CPresetBrowserBar compassIcon 38 23 $up $ink "MRPH" 8
plate CPresetBrowserBar compassIcondown 38 23 $dn "#9fe8c8" "MRPH" 8 down
plate CPresetBrowserBar toola 24 24 $up $ink "T" 12
draw CPresetBrowserBar tbbackground -size 640x30 gradient:"#3a3d3c"-"#1c1e1d" \
    -fill "#101211" -draw "line 0,29 639,29"

# Instrument selector: show all / show none, 38 x 23.
plate CInstSelectorComponent all 38 23 $up $ink "ALL" 9
plate CInstSelectorComponent alldown 38 23 $dn "#9fe8c8" "ALL" 9 down
plate CInstSelectorComponent none 38 23 $up $ink "NONE" 8
plate CInstSelectorComponent nonedown 38 23 $dn "#9fe8c8" "NONE" 8 down

# The morpher's compass, 512 x 512, dark so the light captions read on it: rings, the two axes,
# a star pointing at the four snapshot points and the letters N, E, S and W.
draw CMorpherComponent compass3inverted -size 512x512 xc:"#292b2a" \
    -fill none -stroke "#3d4140" -strokewidth 1 \
    -draw "circle 256,256 256,96" -draw "circle 256,256 256,176" -draw "circle 256,256 256,32" \
    -stroke "#4f5553" -draw "line 256,16 256,496" -draw "line 16,256 496,256" \
    -draw "line 86,86 426,426" -draw "line 426,86 86,426" \
    -stroke "#6c7371" -fill "#3a3f3d" \
    -draw "polygon 256,40 276,236 472,256 276,276 256,472 236,276 40,256 236,236" \
    -stroke none -fill "#5f8f7a" -draw "polygon 256,40 276,236 256,256" -draw "polygon 472,256 276,276 256,256" \
    -draw "polygon 256,472 236,276 256,256" -draw "polygon 40,256 236,236 256,256" \
    -fill "#dce0df" -font $font -pointsize 22 \
    -draw "text 248,22 'N'" -draw "text 492,264 'E'" -draw "text 249,506 'S'" -draw "text 0,264 'W'" \
    -fill "#292b2a" -draw "circle 256,256 262,256"

{
    echo "// Generated by tools/soundmap-art.sh: the sound map's own pictures as PNG data."
    echo
    for item in "${images[@]}"; do
        cls=${item%%:*}
        echo "#include \"$cls.h\""
    done | sort -u
    echo
    for item in "${images[@]}"; do
        cls=${item%%:*}
        name=${item#*:}
        file="$work/${cls}_${name}.png"
        size=$(stat -c %s "$file")
        echo "static const unsigned char ${cls}_${name}_data[] = {"
        xxd -i <"$file"
        echo "};"
        echo "const char* const $cls::${name}_png = reinterpret_cast<const char*>(${cls}_${name}_data);"
        echo "const int $cls::${name}_pngSize = $size;"
        echo
    done
} >"$out"
if [ -n "$preview" ]; then mkdir -p "$preview" && cp "$work"/*.png "$preview"/; fi
echo "wrote $out (${#images[@]} images)"
