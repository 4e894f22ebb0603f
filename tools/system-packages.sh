#!/usr/bin/env bash
# What the project needs from the system, in one place: Debian packages,
# installed without their recommendations. Builds nothing, and changes no apt
# source: the engine itself is fetched into a cache folder by
# tools/fetch-engine.sh, for any user.
#   tools/system-packages.sh           as root: install whatever is missing
#   tools/system-packages.sh --check   say what is missing; exit 1 when anything is
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

packages=(
    cmake ninja-build g++ pkg-config
    qtbase5-dev libqt5gui5 libqt5sql5-sqlite python3-dev zlib1g-dev ffmpeg
    # The desktop program's translations (built and Qt's own), its SVG icon,
    # and the session bus its notice test starts.
    qttools5-dev qttools5-dev-tools qttranslations5-l10n libqt5svg5 dbus-daemon
    fonts-dejavu-core
    # The X server, the keys and clicks, and the screenshots of the test that
    # drives the desktop program from outside.
    xvfb xdotool imagemagick
    libgtest-dev clang libclang-rt-14-dev llvm-14
    nginx-light tinyproxy curl time openssl gpg gpg-agent
    # Asked by the crypto package while the engine imports; its answer is kept
    # in the cache file, and the tests of that need the program.
    file
    # What Debian's yt-dlp package depends on, which the engine imports.
    python3-certifi python3-mutagen python3-pycryptodome python3-requests python3-urllib3 python3-websockets
)

missing_packages() {
    local package status
    for package in "${packages[@]}"; do
        # dpkg-query fails for a package it has never seen: that is "missing" too.
        status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
        [[ $status == "install ok installed" ]] || echo "$package"
    done
}

if [[ ${1:-} == --check ]]; then
    missing=$(missing_packages)
    [[ -z $missing ]] && exit 0
    echo "Debian packages not installed: $(echo $missing)"
    exit 1
fi

if [[ $(id -u) -ne 0 ]]; then
    echo "system-packages.sh: installing needs root; run it as root" >&2
    exit 1
fi
step_prefix=system-packages
source "$here/steps.sh"
export DEBIAN_FRONTEND=noninteractive
step_advice "see the lines above; the network or the machine's apt sources may be at fault"
step "update the package lists" apt-get update
mapfile -t missing < <(missing_packages)
if ((${#missing[@]})); then
    step "install ${#missing[@]} packages" apt-get install -y --no-install-recommends "${missing[@]}"
fi
