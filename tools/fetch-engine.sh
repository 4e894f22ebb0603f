#!/usr/bin/env bash
# Fetches the engine, Debian's yt-dlp package, without changing the system:
# apt runs on a private state folder and a private sources list whose archive
# address and key are those of the machine's own Debian entry, downloads the
# package and unpacks it into a cache folder. Any user may run it. Prints the
# folder of the yt_dlp package.
#   fetch-engine.sh [--check] [--suite SUITE] [--cache DIR]
# Without --suite: the newest version any suite of the archive offers (the
# release, its backports, stable and its backports, testing, unstable).
# --check asks the archive, prints "VERSION SUITE" of that version and fetches
# nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

check=0 suite="" cache=${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/reelsift/engines
while (($#)); do
    case $1 in
        --check) check=1 ;;
        --suite) suite=${2:?--suite needs a suite}; shift ;;
        --cache) cache=${2:?--cache needs a folder}; shift ;;
        *) echo "usage: fetch-engine.sh [--check] [--suite SUITE] [--cache DIR]" >&2; exit 64 ;;
    esac
    shift
done
fail() { echo "fetch-engine: $*" >&2; exit 2; }

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $codename ]] || fail "no VERSION_CODENAME in /etc/os-release"
# REELSIFT_ENGINE_ARCHIVE and REELSIFT_ENGINE_KEYRING name another archive (a
# local mirror) and the keyring that signs it; its signature is checked all the same.
if [[ -n ${REELSIFT_ENGINE_ARCHIVE:-} ]]; then
    [[ -r ${REELSIFT_ENGINE_KEYRING:-} ]] || fail "REELSIFT_ENGINE_ARCHIVE needs REELSIFT_ENGINE_KEYRING, a readable keyring"
    uris=$REELSIFT_ENGINE_ARCHIVE
    signed=$REELSIFT_ENGINE_KEYRING
else
    source "$here/debian-entry.sh"
    entry=$(debian_entry "$codename") || fail "no apt source of this machine names the $codename release"
    uris=${entry%%$'\t'*}
    signed=${entry#*$'\t'}
fi

suites=("$codename" "$codename-backports" stable stable-backports testing unstable)
[[ -z $suite ]] || suites=("$suite")
# Each archive, key and choice of suites keeps lists of its own: apt keeps the
# lists it has when a new signature fails.
apt=$cache/apt/$(printf '%s %s %s' "$uris" "$signed" "${suite:-all}" | sha256sum | cut -c1-12)
mkdir -p "$apt/lists/partial" "$apt/archives/partial" "$apt/parts"
{
    echo "Types: deb"
    echo "URIs: $uris"
    echo "Suites: ${suites[*]}"
    echo "Components: main"
    if [[ -n $signed ]]; then echo "Signed-By: $signed"; fi
} >"$apt/parts/engine.sources"
options=(
    -o "Dir::State=$apt" -o "Dir::State::Lists=$apt/lists" -o "Dir::State::Status=/dev/null"
    -o "Dir::Cache=$apt" -o "Dir::Cache::Archives=$apt/archives"
    -o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::Etc::Preferences=/dev/null" -o "Dir::Etc::PreferencesParts=$apt/parts"
    -o "APT::Update::Post-Invoke::=" -o "Debug::NoLocking=1"
)
# As root apt would hand the download to its own user, who cannot write here.
[[ $(id -u) -ne 0 ]] || options+=(-o "APT::Sandbox::User=root")

# A suite that the archive does not carry fails the update but not the others'
# lists: what counts is whether any of them names yt-dlp. Lists younger than an
# hour serve a fetch again (a build configures several trees); a check always
# asks the archive.
output=""
if ((check)) || [[ -z $(find "$apt/lists" -maxdepth 1 -name '*_Packages' -mmin -60 -print -quit) ]]; then
    output=$(apt-get "${options[@]}" update -q 2>&1) || true
fi
# "VERSION SUITE" of the newest yt-dlp the lists name.
newest=$( (apt-cache "${options[@]}" madison yt-dlp 2>/dev/null || true) \
    | awk -F'|' '{ gsub(/ /, "", $2); split($3, where, " "); sub(/\/.*/, "", where[2]); print $2, where[2] }' \
    | sort -V -k1,1 | tail -n 1)
if [[ -z $newest ]]; then
    reason=$( (grep -E '^(E|W):' <<<"$output" || true) | tail -n 2 | paste -sd ';' -)
    fail "no yt-dlp in ${suites[*]} of $uris (is the archive reachable?)${reason:+: $reason}"
fi
version=${newest%% *}
if ((check)); then
    echo "$newest"
    exit 0
fi

folder=$cache/yt-dlp_$version
engine=$folder/usr/lib/python3/dist-packages/yt_dlp
if [[ ! -f $engine/__init__.py ]]; then
    work=$(mktemp -d "$cache/.unpack.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    if ! output=$(cd "$work" && apt-get "${options[@]}" download -q "yt-dlp=$version" 2>&1); then
        fail "cannot download yt-dlp $version: $(tail -n 2 <<<"$output" | paste -sd ';' -)"
    fi
    dpkg-deb -x "$work"/yt-dlp_*.deb "$work/tree" || fail "cannot unpack yt-dlp $version"
    [[ -f $work/tree/usr/lib/python3/dist-packages/yt_dlp/__init__.py ]] \
        || fail "the yt-dlp $version package holds no yt_dlp package"
    rm -rf "$folder"
    mv "$work/tree" "$folder"
fi
echo "$engine"
