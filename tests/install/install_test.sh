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
test -f "$work/prefix/include/Reelsift/reelsiftjob.h"
test -f "$work/prefix/include/Reelsift/kit/parserjob.h"
test -x "$work/prefix/bin/reelsift-gui"
test -f "$work/prefix/share/applications/reelsift-gui.desktop"

# The installed program names the engine and where it came from, and finds
# the installed archive builder: a missing source is refused by the builder.
engine=$("$work/prefix/bin/reelsift" engine)
echo "$engine"
grep -q '^engine yt-dlp [0-9][0-9.]*$' <<<"$engine"
grep -q '^from folder /' <<<"$engine"
grep -qx "in $(realpath "$libdir")/libReelsiftlib.so" <<<"$engine"
for name in build_archive.py engine_rename.py engine_source.py fetch-engine.sh debian-entry.sh; do
    test -f "$work/prefix/share/reelsift/$name"
done
if refused=$("$work/prefix/bin/reelsift" engine install "$work/missing" 2>&1); then
    echo "engine install of a missing source succeeded" >&2
    exit 1
fi
echo "$refused"
grep -q "cannot install the engine from $work/missing: .*no such file or folder" <<<"$refused"

cmake -S "$source/docs/example-host" -B "$work/host" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/host" >/dev/null

base=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["base"])' "$site/site.json")
# The host finds the library's folder itself and needs no library path.
output=$(cd "$work" && env -u LD_LIBRARY_PATH "$work/host/example-host" "$base/hls/master.m3u8" "$work/")
echo "$output"
grep -q '^job 1: 1 video(s)$' <<<"$output"
grep -q '320 x 240  mp4' <<<"$output"
echo "installed package works"
