# The machine's own apt entry for a Debian release, sourced by the scripts that
# make entries of their own for other suites of the same archive, so that no
# archive address or key lives in the project.
#   debian_entry CODENAME   prints "URIS<TAB>SIGNED-BY" (deb822 .sources files
#                           first, then one-line lists with their signed-by key)

# The first deb822 stanza whose Suites name the release itself.
_deb822_entry() {
    local release=$1 file
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -e $file && $(basename "$file") != reelsift-* ]] || continue
        awk -v release="$release" '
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
    done
}

# The first one-line "deb [options] URI release ..." entry: its URI and, from
# its options, a signed-by key.
_one_line_entry() {
    local release=$1 file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -e $file && $(basename "$file") != reelsift-* ]] || continue
        awk -v release="$release" '
            $1 == "deb" {
                options = ""; i = 2
                if ($2 ~ /^\[/) { while (i <= NF) { options = options " " $i; if ($i ~ /\]$/) { i++; break } i++ } }
                if ($(i + 1) == release) {
                    signed = ""
                    if (match(options, /signed-by=[^] ]+/)) signed = substr(options, RSTART + 10, RLENGTH - 10)
                    print $i "\t" signed; exit
                }
            }' "$file"
    done
}

debian_entry() {
    local entry
    entry=$( { _deb822_entry "$1"; _one_line_entry "$1"; } | head -n 1)
    [[ -n $entry ]] && echo "$entry"
}
