#!/usr/bin/env bash
# Sets up and builds, then runs the command-line host or the desktop host.
#   tools/run.sh                 a tour on the bundled sample site
#   tools/run.sh gui             the desktop program, reelsift-gui
#   tools/run.sh ARGUMENTS...    reelsift ARGUMENTS... (see reelsift --help)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Set-up's step lines go to standard error, so that reelsift's own output
# stays as it is.
"$root/tools/setup.sh" "$root/build" >&2
reelsift=$root/build/out/reelsift

if [[ ${1:-} == gui ]]; then
    shift
    exec "$root/build/out/reelsift-gui" "$@"
fi
if (($#)); then
    exec "$reelsift" "$@"
fi

site=$(mktemp -d)
trap '/usr/bin/python3 "$root/tests/site/testsite.py" stop "$site" >/dev/null 2>&1; rm -rf "$site"' EXIT
/usr/bin/python3 "$root/tests/site/testsite.py" start "$site" >/dev/null
base=$(/usr/bin/python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["base"])' "$site/site.json")
out=$PWD/reelsift-sample
mkdir -p "$out"

for page in html5.html dash/manifest.mpd; do
    echo "== reelsift info $base/$page"
    "$reelsift" info "$base/$page" --thumbnails "$out"
    echo
    echo "== reelsift get $base/$page --out $out"
    "$reelsift" get "$base/$page" --out "$out"
    echo
done
echo "Files are in $out:"
ls -l "$out"
