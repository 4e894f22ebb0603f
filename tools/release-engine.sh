#!/usr/bin/env bash
# Prints the folder of the yt_dlp package that the Debian release itself ships
# (the stable engine, older than the backported default), unpacked from its
# package into a cache folder of the project's own; no system-wide install.
#   tools/release-engine.sh [CACHE_DIR]
set -euo pipefail

cache=${1:-${XDG_CACHE_HOME:-$HOME/.cache}/reelsift/engines}
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
# The version listed for the release's own suite ("bookworm/main"), not its backports.
version=$( (apt-cache madison yt-dlp 2>/dev/null || true) | awk -F'|' -v suite=" $codename/" \
    'index($3, suite) { gsub(/ /, "", $2); print $2; exit }')
[[ -n $version ]] || { echo "release-engine.sh: apt lists no yt-dlp for $codename" >&2; exit 1; }

folder=$cache/yt-dlp_$version
engine=$folder/usr/lib/python3/dist-packages/yt_dlp
if [[ ! -f $engine/__init__.py ]]; then
    mkdir -p "$cache"
    work=$(mktemp -d "$cache/.unpack.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    if ! output=$(cd "$work" && apt-get download -qq "yt-dlp=$version" 2>&1); then
        echo "release-engine.sh: cannot download yt-dlp=$version: $output" >&2
        exit 1
    fi
    dpkg-deb -x "$work"/yt-dlp_*.deb "$work/tree"
    rm -rf "$folder"
    mv "$work/tree" "$folder"
fi
echo "$engine"
