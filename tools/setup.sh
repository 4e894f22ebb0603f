#!/usr/bin/env bash
# Installs the Debian packages the project needs (when missing) and builds it.
#   tools/setup.sh [BUILD_DIR [CMAKE_ARGS...]]
# REELSIFT_TARGETS, when set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake ninja-build g++ pkg-config
    qtbase5-dev libqt5gui5 python3-dev zlib1g-dev ffmpeg
    fonts-dejavu-core
    libgtest-dev clang libclang-rt-14-dev
    nginx-light tinyproxy curl time openssl
)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})); then
    if [[ $(id -u) -ne 0 ]]; then
        echo "Missing Debian packages. Install them as root with:" >&2
        echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The engine: the newest yt-dlp that Debian packages for this release, which
# is the one in the release's backports suite when that suite carries it.
tools/backports.sh
tools/install-engine.sh

build_dir=${1:-build}
shift || true
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [[ -n ${REELSIFT_TARGETS:-} ]]; then
    # shellcheck disable=SC2086
    cmake --build "$build_dir" --target $REELSIFT_TARGETS
else
    cmake --build "$build_dir"
fi
