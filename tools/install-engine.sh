#!/usr/bin/env bash
# Installs Debian's newest yt-dlp package, from the backports suite when that
# suite has a newer one than the release, with its dependencies. Idempotent.
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
suite=$codename-backports
# The highest version any enabled suite offers, and where it comes from.
newest=$(apt-cache madison yt-dlp 2>/dev/null | awk -F'|' '{gsub(/ /, "", $2); print $2}' \
    | sort -V | tail -n 1)
[[ -n $newest ]] || { echo "install-engine.sh: apt knows no yt-dlp package" >&2; exit 1; }
installed=$(dpkg-query -W -f='${Status} ${Version}' yt-dlp 2>/dev/null | awk '$3 == "installed" { print $4 }')
[[ $installed == "$newest" ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
    echo "The engine yt-dlp $newest is not installed. As root, run tools/setup.sh once." >&2
    exit 1
fi
echo "Installing yt-dlp $newest"
export DEBIAN_FRONTEND=noninteractive
target=()
apt-cache madison yt-dlp | grep -F "$newest" | grep -q -- "$suite" && target=(-t "$suite")
apt-get install -y -qq --no-install-recommends "${target[@]}" "yt-dlp=$newest" >/dev/null
