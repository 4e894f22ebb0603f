#!/usr/bin/env bash
# Enables the backports suite of this machine's Debian release, once: an apt
# sources entry of the project's own, with the archive address and signing key
# taken from the machine's existing entry for the release (deb822 .sources
# files or one-line sources.list), so that no address lives in the project.
# Prints nothing when the entry is already there; the package lists are the
# caller's to update.
#   tools/backports.sh [--check]   --check: say so and exit 1 when it is not there
set -euo pipefail

codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[[ -n $codename ]] || { echo "backports.sh: no VERSION_CODENAME in /etc/os-release" >&2; exit 1; }
suite=$codename-backports
dir=/etc/apt/sources.list.d
ours=$dir/reelsift-backports.sources
legacy=$dir/reelsift-backports.list
[[ -e $ours || -e $legacy ]] && exit 0
if [[ ${1:-} == --check ]]; then
    echo "The $suite suite is not enabled (the engine comes from there)."
    exit 1
fi

# The first deb822 stanza whose Suites name the release itself: its URIs and Signed-By.
deb822_entry() {
    local file
    for file in "$dir"/*.sources; do
        [[ -e $file && $file != "$ours" ]] || continue
        awk -v release="$codename" '
            function flush() {
                if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " release " ") && uris != "" && !done) {
                    print uris "\t" signed; done = 1
                }
                types = suites = uris = signed = ""
            }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
            /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
            /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
            /^Signed-By:/ { sub(/^Signed-By:[ \t]*/, ""); signed = $0 }
            END { flush() }' "$file"
    done | head -n 1
}

# The first one-line "deb [options] URI release ..." entry, options kept.
one_line_entry() {
    local file
    for file in /etc/apt/sources.list "$dir"/*.list; do
        [[ -e $file && $file != "$legacy" ]] || continue
        awk -v release="$codename" '
            $1 == "deb" {
                options = ""; i = 2
                if ($2 ~ /^\[/) { while (i <= NF) { options = options (options ? " " : "") $i; if ($i ~ /\]$/) { i++; break } i++ } }
                if ($(i + 1) == release) { print options "\t" $i; exit }
            }' "$file"
    done | head -n 1
}

entry=$(deb822_entry)
if [[ -n $entry ]]; then
    uris=${entry%%$'\t'*}
    signed=${entry#*$'\t'}
    {
        echo "Types: deb"
        echo "URIs: $uris"
        echo "Suites: $suite"
        echo "Components: main"
        if [[ -n $signed ]]; then echo "Signed-By: $signed"; fi
    } >"$ours.tmp"
    mv "$ours.tmp" "$ours"
else
    entry=$(one_line_entry)
    [[ -n $entry ]] || { echo "backports.sh: no apt source names the $codename release" >&2; exit 1; }
    options=${entry%%$'\t'*}
    uri=${entry#*$'\t'}
    echo "deb ${options:+$options }$uri $suite main" >"$legacy.tmp"
    mv "$legacy.tmp" "$legacy"
fi
echo "Enabled $suite"
