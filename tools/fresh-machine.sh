#!/usr/bin/env bash
# Proves that a fresh machine needs nothing done by hand: builds a minimal
# Debian root of this release with mmdebstrap (from the machine's own apt
# sources and keys), keeps that base cached, and in copies of it runs, each in
# a clean login environment, what the README tells a new user to run:
#   - as root: the main command (tools/run.sh), the desktop program's start-up
#     (tools/run.sh gui, offscreen), cmake --install and the installed
#     reelsift --version from another folder, and with --tests the test command
#     (tools/test.sh);
#   - as a user who is not root, in a second copy: the main command, which
#     prints one command for root; that command; the main command again.
# The checkout's committed HEAD is cloned into each copy. Every step runs in
# its own PID and mount namespace, so that no process it starts outlives it and
# every mount it makes goes with it, whichever way it ends.
#   tools/fresh-machine.sh [--tests] [--keep] [--rebuild-base]
# Needs root. The base lives in ${XDG_CACHE_HOME:-~/.cache}/reelsift/fresh-machine/.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
step_prefix=fresh-machine
source "$checkout/tools/steps.sh"

tests=0 keep=0 rebuild=0
for argument in "$@"; do
    case $argument in
        --tests) tests=1 ;;
        --keep) keep=1 ;;
        --rebuild-base) rebuild=1 ;;
        *) echo "usage: tools/fresh-machine.sh [--tests] [--keep] [--rebuild-base]" >&2; exit 64 ;;
    esac
done
if [[ $(id -u) -ne 0 ]]; then
    echo "fresh-machine: needs root (it builds a Debian root and runs in it with chroot)" >&2
    exit 1
fi
started=$(date +%s.%N)
# Nothing in the roots reads a terminal; CI may start this without any input.
exec </dev/null
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $codename ]] || { echo "fresh-machine: no VERSION_CODENAME in /etc/os-release" >&2; exit 1; }
cache=${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/reelsift/fresh-machine
mkdir -p "$cache"
work=$(mktemp -d /var/tmp/reelsift-fresh.XXXXXX)
step_log_dir=$work/logs

finish() {
    local status=$?
    trap - EXIT
    if ((status == 0)); then
        echo "fresh-machine: PASS in $(_step_seconds "$started")"
    else
        echo "fresh-machine: FAIL in $(_step_seconds "$started")"
    fi
    if ((keep)); then
        echo "fresh-machine: roots kept in $work"
    else
        # Each step's mounts ended with its namespace; nothing mounted remains below.
        rm -rf --one-file-system "$work"
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The machine's own apt sources (the project's backports entry aside, which the
# project's set-up makes itself): the fresh root gets the same archive and keys.
own_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -s $file ]] || continue
        case $(basename "$file") in reelsift-backports.*) continue ;; esac
        echo "$file"
    done
}

base_is_current() {
    local base=$1 stamp=$2
    ((rebuild == 0)) && [[ -s $base && -f $base.key && $(cat "$base.key") == "$stamp" ]] \
        && [[ -n $(find "$base" -mtime -7) ]]
}

# Functions that run as steps check each command themselves: a step's status
# is tested, and so set -e does not act inside it.
make_base() {
    local base=$1 stamp=$2 sources=() new=$cache/.base-new.tar
    mapfile -t sources < <(own_sources)
    ((${#sources[@]})) || { echo "no apt sources on this machine"; return 1; }
    if ! command -v mmdebstrap >/dev/null; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap || return
    fi
    mmdebstrap --variant=minbase --mode=root "$codename" "$new" "${sources[@]}" || return
    mv "$new" "$base" && echo "$stamp" >"$base.key"
}

# What the root's apt sources hold: nothing of the project may change them.
apt_sources() {
    (cd "$1" && find etc/apt -maxdepth 2 \( -name sources.list -o -path 'etc/apt/sources.list.d/*' \) -type f -print0 \
        | sort -z | xargs -0r sha256sum)
}

sources_unchanged() {
    local now
    now=$(apt_sources "$1")
    [[ $now == "$(cat "$1.sources")" ]] || { echo "the apt sources changed:"; echo "$now"; return 1; }
}

# A new copy of the base, with the checkout's HEAD cloned into HOME of USER.
make_root() {
    local root=$1 user=$2 home=/root
    mkdir -p "$root" && tar -xf "$base" -C "$root" || return
    if [[ $user != root ]]; then
        chroot "$root" /usr/sbin/useradd --create-home --shell /bin/bash "$user" || return
        home=/home/$user
    fi
    git clone --quiet --no-hardlinks "$checkout" "$root$home/reelsift" || return
    chroot "$root" /usr/bin/chown -R "$user:" "$home/reelsift" || return
    apt_sources "$root" >"$root.sources"
}

# Runs COMMAND as USER in ROOT, in a login shell with an empty environment
# (in USER's home), in a PID and mount namespace of its own.
in_root() {
    local root=$1 user=$2 command=$3
    unshare --mount --propagation private --pid --fork --kill-child \
        /bin/bash -c '
            set -e
            root=$1 user=$2 command=$3
            mount -t proc proc "$root/proc"
            mount -t sysfs sysfs "$root/sys"
            mount --rbind /dev "$root/dev"
            mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
            mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
            mount --bind /etc/resolv.conf "$root/etc/resolv.conf"
            home=$(chroot "$root" /usr/bin/getent passwd "$user" | cut -d: -f6)
            exec chroot --userspec="$user:$user" "$root" /usr/bin/env -i \
                HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
                /bin/bash -l -c "$command"
        ' in-root "$root" "$user" "$command"
}

base=$cache/base-$codename.tar
stamp=$(own_sources | xargs cat | sha256sum | cut -c1-16)
if base_is_current "$base" "$stamp"; then
    echo "fresh-machine: base root: cached ($base)"
else
    step "base root (mmdebstrap, $codename minbase)" make_base "$base" "$stamp"
fi
if [[ -n $(git -C "$checkout" status --porcelain) ]]; then
    echo "fresh-machine: the checkout has uncommitted changes; only its HEAD is tested"
fi

# As root.
as_root=$work/root
step "root: copy the base and clone" make_root "$as_root" root
step_advice "the README's main command fails on a fresh machine (log above)"
step "root: tools/run.sh" in_root "$as_root" root 'cd ~/reelsift && tools/run.sh'
step_advice "the desktop program does not start on a fresh machine (log above)"
step "root: tools/run.sh gui (offscreen)" in_root "$as_root" root 'cd ~/reelsift
    QT_QPA_PLATFORM=offscreen tools/run.sh gui & program=$!
    sleep 10
    kill -0 $program || { wait $program; echo "tools/run.sh gui ended early with status $?"; exit 1; }
    # tools/run.sh ends in an exec of the program itself.
    [[ $(cat /proc/$program/comm) == reelsift-gui ]] || { echo "reelsift-gui is not running"; exit 1; }
    kill $program; wait $program || true'
step_advice "the installed program does not run (log above)"
step "root: cmake --install, reelsift --version elsewhere" in_root "$as_root" root 'cd ~/reelsift
    cmake --install build --prefix /opt/reelsift
    cd /
    /opt/reelsift/bin/reelsift --version | tee /tmp/version
    grep -q "^engine yt-dlp [0-9]" /tmp/version'
if ((tests)); then
    step_advice "the README's test command fails on a fresh machine"
    step_shown "root: tools/test.sh" in_root "$as_root" root 'cd ~/reelsift && tools/test.sh'
fi
step "root: the system's apt sources are as they were" sources_unchanged "$as_root"
((keep)) || rm -rf --one-file-system "$as_root"

# As a user who is not root: the main command names the one command for root.
as_user=$work/user
user=reelsift-user
step "user: copy the base and clone" make_root "$as_user" "$user"
step_advice "the non-root path fails (log above)"
root_command() {
    local output
    if output=$(in_root "$as_user" "$user" 'cd ~/reelsift && tools/run.sh --version' 2>&1); then
        echo "$output"
        echo "tools/run.sh passed before any package was installed"
        return 1
    fi
    echo "$output"
    # The one indented line after "Run this once as root".
    awk '/^Run this once as root/ { getline; sub(/^    /, ""); print; exit }' <<<"$output" >"$work/root-command"
    [[ -s $work/root-command ]] || { echo "no root command printed"; return 1; }
}
step "user: tools/run.sh names the root command" root_command
command=$(cat "$work/root-command")
echo "fresh-machine: root command: $command"
step "user: the root command, as root" in_root "$as_user" root "$command"
step "user: tools/run.sh" in_root "$as_user" "$user" 'cd ~/reelsift && tools/run.sh && test -z "$(find . ! -user "$USER" -print -quit)"'
step "user: the system's apt sources are as they were" sources_unchanged "$as_user"
