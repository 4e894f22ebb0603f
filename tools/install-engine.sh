#!/usr/bin/env bash
# Installs Debian's newest yt-dlp package, from the backports suite when that
# suite has a newer one than the release, with its dependencies. Idempotent;
# the package lists must be current.
#   tools/install-engine.sh [--check]   --check: say so and exit 1 when it is not installed
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
suite=$codename-backports
# The highest version any enabled suite offers.
newest=$( (apt-cache madison yt-dlp 2>/dev/null || true) | awk -F'|' '{gsub(/ /, "", $2); print $2}' \
    | sort -V | tail -n 1)
if [[ -z $newest ]]; then
    echo "install-engine.sh: apt knows no yt-dlp package; run apt-get update as root first" >&2
    exit 1
fi
# dpkg-query fails for a package it has never seen: not installed.
installed=$( (dpkg-query -W -f='${Status} ${Version}' yt-dlp 2>/dev/null || true) \
    | awk '$3 == "installed" { print $4 }')
[[ $installed == "$newest" ]] && exit 0
if [[ ${1:-} == --check ]]; then
    echo "The engine yt-dlp $newest is not installed${installed:+ (installed: $installed)}."
    exit 1
fi

echo "Installing yt-dlp $newest"
export DEBIAN_FRONTEND=noninteractive
target=()
# awk reads the whole list: a reader that stops early would fail the pipe.
if apt-cache madison yt-dlp | awk -F'|' -v v="$newest" -v suite=" $suite/" \
    '{ gsub(/ /, "", $2) } $2 == v && index($3, suite) { found = 1 } END { exit !found }'; then
    target=(-t "$suite")
fi
apt-get install -y -qq --no-install-recommends "${target[@]}" "yt-dlp=$newest"
