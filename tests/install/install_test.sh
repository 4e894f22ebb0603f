#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds the example host against the
# installed package alone and runs it on the test site from the installed tree.
#   install_test.sh BUILD_DIR SOURCE_DIR SITE_DIR
set -euo pipefail
build=$1 source=$2 site=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name libReelsiftlib.so | head -n 1)")
test -f "$libdir/libDownloadCallback.so"
test -f "$work/prefix/include/Reelsift/reelsiftlib.h"
test -f "$work/prefix/include/Reelsift/kit/parserjob.h"
test -x "$work/prefix/bin/reelsift-gui"
test -f "$work/prefix/share/applications/reelsift-gui.desktop"

cmake -S "$source/docs/example-host" -B "$work/host" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host" >/dev/null

base=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["base"])' "$site/site.json")
# The host finds the library's folder itself and needs no library path.
output=$(cd "$work" && env -u LD_LIBRARY_PATH "$work/host/example-host" "$base/hls/master.m3u8" "$work/")
echo "$output"
grep -q '^job 1: 1 video(s)$' <<<"$output"
grep -q '320 x 240  mp4' <<<"$output"
echo "installed package works"
