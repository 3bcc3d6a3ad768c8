#!/usr/bin/env bash
# Installs the Debian packages a README command needs when any is missing.
#   tools/install-packages.sh all     what building and the demo need
#   tools/install-packages.sh tests   that, and what the test command needs besides
# The list is tools/debian-packages.txt. Runs apt-get directly as root, through sudo otherwise;
# when neither can install, it names the missing packages and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
group="${1:-all}"

wanted=()
while read -r pkg who _; do
    case "$pkg" in ''|'#'*) continue ;; esac
    if [ "$who" = all ] || [ "$who" = "$group" ]; then wanted+=("$pkg"); fi
done <tools/debian-packages.txt

if ! command -v dpkg-query >/dev/null; then
    echo "packages: not a Debian system; make sure these are installed: ${wanted[*]}" >&2
    exit 0
fi

missing=()
for pkg in "${wanted[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null)" != "install ok installed" ]; then
        missing+=("$pkg")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
    echo "packages: installing ${missing[*]} through sudo"
else
    as_root=(none)
fi

log="$(mktemp -t kleo-apt.XXXXXX.log)"
if [ "${as_root[*]-}" != none ] &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq >"$log" 2>&1 &&
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >>"$log" 2>&1; then
    echo "packages: installed ${missing[*]}"
    rm -f "$log"
    exit 0
fi

echo "packages: could not install the missing Debian packages (apt-get needs root or sudo)." >&2
[ -s "$log" ] && { echo "apt-get said:" >&2; tail -n 5 "$log" >&2; }
rm -f "$log"
echo "Install them, then run the command again:" >&2
echo "    sudo apt-get install ${missing[*]}" >&2
exit 1
