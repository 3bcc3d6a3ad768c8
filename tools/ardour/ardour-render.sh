#!/bin/bash
# ardour-render.sh PLUGIN.so OUT.wav [SECONDS]
#
# Headless render of a short MIDI phrase (4-note chord for 2 s, then an
# 8-note melody for 2 s, at 120 bpm) through one Linux VST2 instrument hosted
# by Ardour 7 (ardour7-lua / luasession, "None (Dummy)" backend, 44.1 kHz).
# Writes a stereo WAV (32-bit float by default) of the master bus, 0..SECONDS (default 5).
# Exit status 0 only if OUT.wav was written.
#
# Ardour connects the new track to the master bus on a thread of its own; the session is saved
# only once that connection is made, and a session whose track does not reach the master bus is
# refused at render time (a render of it would be silent from start to end).
#
# Environment:
#   ARDOUR_RENDER_KEEP=1             keep the temporary work folder (logs, session)
#   ARDOUR_RENDER_FAIL_ON_SILENCE=1  exit 4 if the RMS is 0 (measured by sox, else by python3)
#   ARDOUR_RENDER_SAMPLE_FORMAT=float|24|16  WAV sample format (default float)
#   ARDOUR_RENDER_ATTEMPTS=N         export attempts (default 3, see below)
#   ARDOUR_RENDER_TIMEOUT=N          seconds allowed for each Ardour step (default 120)
#   ARDOUR_LUA, ARDOUR_LIBDIR        override /usr/bin/ardour7-lua, /usr/lib/ardour7
#
# Nothing is written to the real HOME: HOME and XDG_* point into a temp
# folder that holds a config (dummy backend enabled, LXVST path = one folder),
# an empty plug-in cache and the session.

set -u

die() { echo "ardour-render: $*" >&2; exit 1; }

[ $# -ge 2 ] && [ $# -le 3 ] || die "usage: $(basename "$0") PLUGIN.so OUT.wav [SECONDS]"
PLUGIN_IN=$1
OUT=$2
SECONDS_ARG=${3:-5}
[[ "$SECONDS_ARG" =~ ^[0-9]+([.][0-9]+)?$ ]] || die "SECONDS must be a positive number"
awk -v s="$SECONDS_ARG" 'BEGIN { exit !(s > 0 && s <= 600) }' || die "SECONDS must be in (0, 600]"
[ -f "$PLUGIN_IN" ] || die "no such plug-in file: $PLUGIN_IN"
case "$PLUGIN_IN" in *.so) ;; *) die "plug-in must be a Linux VST2 .so file";; esac

HERE=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
LUA_SCRIPT="$HERE/ardour-render.lua"
[ -f "$LUA_SCRIPT" ] || die "missing $LUA_SCRIPT"
ARDOUR_LUA=${ARDOUR_LUA:-/usr/bin/ardour7-lua}
ARDOUR_LIBDIR=${ARDOUR_LIBDIR:-/usr/lib/ardour7}
SCANNER="$ARDOUR_LIBDIR/ardour-vst-scanner"
[ -x "$ARDOUR_LUA" ] || die "missing $ARDOUR_LUA"
[ -x "$SCANNER" ] || die "missing $SCANNER"
TMO=${ARDOUR_RENDER_TIMEOUT:-120}

PLUGIN_ABS=$(readlink -f "$PLUGIN_IN")
OUT_DIR=$(dirname "$OUT")
[ -d "$OUT_DIR" ] || die "output folder does not exist: $OUT_DIR"
OUT_ABS="$(cd "$OUT_DIR" && pwd)/$(basename "$OUT")"

WORK=$(mktemp -d "${TMPDIR:-/tmp}/ardour-render.XXXXXX") || die "mktemp failed"
cleanup() {
	if [ "${ARDOUR_RENDER_KEEP:-0}" = 1 ]; then
		echo "work folder kept: $WORK"
	else
		rm -rf "$WORK"
	fi
}
trap cleanup EXIT

# ---- isolated HOME / config -------------------------------------------------
export HOME="$WORK/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
mkdir -p "$XDG_CONFIG_HOME/ardour7" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$WORK/vst" "$WORK/export"
unset VST_PATH VST3_PATH LADSPA_PATH DSSI_PATH
export LV2_PATH="$WORK/no-lv2"              # keep the plug-in list small

# exactly one plug-in on the LXVST search path
PLUG_NAME=$(basename "$PLUGIN_ABS")
# A copy dated a minute back: Ardour 7.3 takes a VST cache made in the same second as the plug-in's
# last link for stale and then knows no plug-in at all.
cp "$PLUGIN_ABS" "$WORK/vst/$PLUG_NAME" && touch -d '1 minute ago' "$WORK/vst/$PLUG_NAME"
PLUGIN_TMP="$WORK/vst/$PLUG_NAME"
export LXVST_PATH="$WORK/vst"

cat > "$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="plugin-path-lxvst" value="$WORK/vst"/>
    <Option name="use-lxvst" value="1"/>
  </Config>
</Ardour>
EOF

# ---- 1. scan the plug-in into the (empty) VST cache -----------------------
echo "== scanning $PLUGIN_IN"
if ! LD_LIBRARY_PATH="$ARDOUR_LIBDIR${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
	timeout "$TMO" "$SCANNER" -f -v "$PLUGIN_TMP" > "$WORK/scan.log" 2>&1; then
	cat "$WORK/scan.log" >&2
	die "ardour-vst-scanner failed for $PLUGIN_IN"
fi
grep -E 'Found Plugin|Cannot|rror' "$WORK/scan.log" | sed 's/^/   /'

run_lua() { # log-file args...
	local log=$1; shift
	(cd "$WORK" && timeout "$TMO" stdbuf -oL -eL "$ARDOUR_LUA" "$LUA_SCRIPT" "$@") > "$log" 2>&1
	local rc=$?
	grep -E '^(RESULT|LXVST found|\[ERROR\]|\[FATAL\]|Error)' "$log" \
		| grep -v -E "Ignored format .*encoder is not available" | sed 's/^/   /'
	return $rc
}

# ---- 2. session + MIDI track + instrument + MIDI region --------------------
echo "== creating session"
run_lua "$WORK/create.log" create "$WORK/session/render" "$PLUGIN_TMP"
rc=$?
grep -q '^RESULT CREATE_OK' "$WORK/create.log" || die "session creation failed (rc=$rc), log: $WORK/create.log (set ARDOUR_RENDER_KEEP=1)"
[ $rc -eq 0 ] || echo "   (note: luasession exited with $rc after finishing)"

# ---- 3. load + export ------------------------------------------------------
# Ardour 7.3 occasionally aborts with heap corruption while tearing down the
# export graph (seen in roughly 1 of 10-20 runs, after the audio was
# rendered). The render is deterministic, so the export step is retried on
# the same saved session.
WAV="$WORK/export/render.wav"
ATTEMPTS=${ARDOUR_RENDER_ATTEMPTS:-3}
ok=0
for attempt in $(seq 1 "$ATTEMPTS"); do
	echo "== rendering ${SECONDS_ARG}s (attempt $attempt/$ATTEMPTS)"
	rm -f "$WAV"
	run_lua "$WORK/render.log" render "$WORK/session/render" "$WORK/export" "$SECONDS_ARG"
	rc=$?
	cp -f "$WORK/render.log" "$WORK/render-$attempt.log"
	if grep -q '^RESULT EXPORT_OK' "$WORK/render.log" && [ -s "$WAV" ]; then
		[ $rc -eq 0 ] || echo "   (note: luasession exited with $rc after finishing)"
		ok=1
		break
	fi
	echo "   attempt $attempt failed (luasession exit status $rc): $(grep -v -E '^(RESULT|LXVST|\[ERROR\]: Ignored|DummyMidiBuffer|Ignored)' "$WORK/render.log" | tail -1)"
	grep -q '^RESULT ERROR' "$WORK/render.log" && break   # a real error, not a crash: do not retry
done
[ $ok = 1 ] || die "export failed, logs: $WORK/render-*.log (set ARDOUR_RENDER_KEEP=1 to keep them)"

cp -f "$WAV" "$OUT_ABS" || die "cannot write $OUT_ABS"
[ -s "$OUT_ABS" ] || die "no output written"

# ---- 4. report --------------------------------------------------------------
NAME=$(sed -n 's/^RESULT PLUGIN_NAME //p' "$WORK/create.log" | head -1)
echo "== result"
echo "plugin (as reported by Ardour): $NAME"
echo "output: $OUT_ABS"
status=0
if command -v sox > /dev/null 2>&1; then
	echo "duration: $(soxi -D "$OUT_ABS" 2>/dev/null) s, channels: $(soxi -c "$OUT_ABS" 2>/dev/null), rate: $(soxi -r "$OUT_ABS" 2>/dev/null) Hz, encoding: $(soxi -e "$OUT_ABS" 2>/dev/null)"
	STAT=$(sox "$OUT_ABS" -n stat 2>&1)
	RMS=$(echo "$STAT" | sed -n 's/^RMS *amplitude: *//p')
	PEAK=$(echo "$STAT" | awk -F: '/^Maximum amplitude/ {mx=$2} /^Minimum amplitude/ {mn=$2} END {mx+=0; mn+=0; if (-mn > mx) mx = -mn; print mx}')
	echo "RMS amplitude: $RMS  (peak $PEAK)"
	if awk -v r="${RMS:-0}" 'BEGIN { exit !(r + 0 == 0) }'; then
		echo "WARNING: output is silent"
		[ "${ARDOUR_RENDER_FAIL_ON_SILENCE:-0}" = 1 ] && status=4
	fi
elif command -v python3 > /dev/null 2>&1; then
	# Without sox: the WAV's own samples (32-bit float or 16/24-bit PCM, as written above).
	STAT=$(python3 - "$OUT_ABS" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
pos, fmt, samples = 12, None, None
while pos + 8 <= len(data):
    cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
    body = data[pos + 8:pos + 8 + size]
    if cid == b"fmt ":
        fmt = struct.unpack("<HHIIHH", body[:16])
    elif cid == b"data":
        samples = body
    pos += 8 + size + (size & 1)
tag, channels, rate, _, align, bits = fmt
width = bits // 8
n = len(samples) // width
if tag == 3 or (tag == 0xFFFE and bits == 32):
    values = struct.unpack("<%df" % n, samples[:n * 4])
else:
    scale = float(1 << (bits - 1))
    values = [int.from_bytes(samples[i:i + width], "little", signed=True) / scale for i in range(0, n * width, width)]
peak = max((abs(v) for v in values), default=0.0)
rms = (sum(v * v for v in values) / n) ** 0.5 if n else 0.0
print("%.3f %d %d %.9g %.9g" % (n / channels / rate, channels, rate, rms, peak))
PY
)
	read -r DURATION CHANNELS RATE RMS PEAK <<< "$STAT"
	echo "duration: $DURATION s, channels: $CHANNELS, rate: $RATE Hz"
	echo "RMS amplitude: $RMS  (peak $PEAK)"
	if awk -v r="${RMS:-0}" 'BEGIN { exit !(r + 0 == 0) }'; then
		echo "WARNING: output is silent"
		[ "${ARDOUR_RENDER_FAIL_ON_SILENCE:-0}" = 1 ] && status=4
	fi
else
	BYTES=$(stat -c %s "$OUT_ABS")
	echo "duration: ~$(awk -v b="$BYTES" 'BEGIN { printf "%.3f", (b - 88) / (44100 * 2 * 4) }') s (from file size; install sox or python3 for RMS)"
fi
exit $status
