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
test "$(stat -c %a "$libdir/reelsift-engine.cache")" = 644
test -f "$libdir/libReelsiftPictures.so"
test -f "$work/prefix/include/Reelsift/reelsiftlib.h"
test -f "$work/prefix/include/Reelsift/reelsiftjob.h"
test -f "$work/prefix/include/Reelsift/kit/parserjob.h"
test -x "$work/prefix/bin/reelsift-gui"
test -f "$work/prefix/share/applications/reelsift-gui.desktop"
grep -qx "Icon=reelsift-gui" "$work/prefix/share/applications/reelsift-gui.desktop"
test -s "$work/prefix/share/icons/hicolor/scalable/apps/reelsift-gui.svg"

# The installed program names the engine and where it came from, and finds
# the installed archive builder: a missing source is refused by the builder.
engine=$("$work/prefix/bin/reelsift" engine)
echo "$engine"
grep -q '^engine yt-dlp [0-9][0-9.]*$' <<<"$engine"
grep -q '^from folder /' <<<"$engine"
grep -qx "in $(realpath "$libdir")/libReelsiftlib.so" <<<"$engine"
for name in build_archive.py engine_rename.py engine_source.py installed_cache.py fetch-engine.sh debian-entry.sh; do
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

# A host on the bare interface: cookies from a cookies.txt, a Firefox and a
# Chromium profile open the members' pages, a rate limit holds a download to
# it, the document names the subtitles, each job has its own outcome, and
# nothing reaches the host's own streams.
cmake -S "$source/tests/install/jobs-host" -B "$work/jobs-host" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/jobs-host" >/dev/null
printf '# Netscape HTTP Cookie File\n127.0.0.1\tFALSE\t/\tFALSE\t0\treelsift_member\tyes\n' >"$work/cookies.txt"
for browser in firefox chromium; do
    /usr/bin/python3 "$source/tests/site/cookiestores.py" "$browser" "$work/$browser" 127.0.0.1 reelsift_member yes
done
mkdir "$work/limited"
(cd "$work" && env -u LD_LIBRARY_PATH "$work/jobs-host/jobs-host" "$work/log" "$work/report" \
    "parse=$base/members/html5.html" \
    "option=cookies-file=$work/cookies.txt" "parse=$base/members/html5.html" new \
    "option=cookies-from-browser=firefox:$work/firefox" "parse=$base/members/html5.html" new \
    "option=cookies-from-browser=chromium:$work/chromium" "parse=$base/members/html5.html" new \
    "option=limit-rate=64K" "download=$base/media/clip.mp4|$work/limited" new \
    "option=subtitle-langs=de" "parse=$base/subtitles.html" "parse=$base/missing.html") \
    >"$work/host.out" 2>"$work/host.err"
cat "$work/report"
test ! -s "$work/host.out" || { echo "the host's output: $(cat "$work/host.out")" >&2; exit 1; }
test ! -s "$work/host.err" || { echo "the host's error stream: $(cat "$work/host.err")" >&2; exit 1; }
expected="parse videos=0 error=3 status=403 reason=the server answered HTTP 403 Forbidden
option cookies-file taken
parse videos=1 error=0 status=0 reason=
option cookies-from-browser taken
parse videos=1 error=0 status=0 reason=
option cookies-from-browser taken
parse videos=1 error=0 status=0 reason=
option limit-rate taken"
test "$(head -n 8 "$work/report")" = "$expected"
read -r bytes ms < <(sed -n 's/^download status=3 bytes=\([0-9]*\) ms=\([0-9]*\) error=0 .*/\1 \2/p' "$work/report")
cmp "$work/limited/Clip.mp4" "$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["www"])' "$site/site.json")/media/clip.mp4"
# The engine lets its first block through at once and holds the rest to the rate.
test "$ms" -ge $(( (bytes - 524288) * 1000 / 65536 ))
grep -qx "subtitle de $base/subtitles/de.vtt" "$work/report"
grep -qx "subtitle en $base/subtitles/en.vtt" "$work/report"
grep -qx "requested de" "$work/report"
! grep -qx "requested en" "$work/report"
tail -n 1 "$work/report" | grep -qx "parse videos=0 error=3 status=404 reason=the server answered HTTP 404 Not Found"
echo "installed package works"
