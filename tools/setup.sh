#!/usr/bin/env bash
# Installs what the project needs from Debian (when missing) and builds it,
# one line a step.
#   tools/setup.sh [BUILD_DIR [CMAKE_ARGS...]]
# REELSIFT_TARGETS, when set, names the only targets to build.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/steps.sh

build_dir=${1:-build}
shift || true

if ! missing=$(tools/system-packages.sh --check); then
    if [[ $(id -u) -ne 0 ]]; then
        command="$(printf '%q' "$PWD/tools/system-packages.sh")"
        if command -v sudo >/dev/null; then
            command="sudo $command"
        else
            command="su root -c $(printf '%q' "$command")"
        fi
        {
            echo "$missing"
            echo "Run this once as root; it installs Debian packages, and builds and changes nothing else:"
            echo "    $command"
            echo "Then run your command again."
        } >&2
        exit 1
    fi
    echo "$missing"
    tools/system-packages.sh
fi

step_advice "the build failed; see the lines above"
step "configure $build_dir" cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
if [[ -n ${REELSIFT_TARGETS:-} ]]; then
    # shellcheck disable=SC2086
    step "build $build_dir ($REELSIFT_TARGETS)" cmake --build "$build_dir" --target $REELSIFT_TARGETS
else
    step "build $build_dir" cmake --build "$build_dir"
fi
