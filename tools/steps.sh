# Step lines for the set-up scripts, sourced by them: each step prints one
# line with its time, keeps its output in a log, and on failure prints the
# log's last lines, the log's place and what to do.
#   step_prefix=setup             what each line starts with
#   step NAME COMMAND...          runs COMMAND quietly
#   step_shown NAME COMMAND...    runs COMMAND with its output shown
#   step_advice TEXT              what a failure of the next steps should say
#   step_log_dir=DIR              where the logs go (a new temporary folder by default)

step_prefix=${step_prefix:-setup}
step_advice_text=""
step_log_dir=${step_log_dir:-}

step_advice() { step_advice_text=$1; }

_step_log() {
    if [[ -z $step_log_dir ]]; then
        step_log_dir=$(mktemp -d "${TMPDIR:-/tmp}/reelsift-steps.XXXXXX")
    fi
    mkdir -p "$step_log_dir"
    # Numbered, and short however long the step's name is.
    local name=${1//[^A-Za-z0-9._-]/-}
    step_count=$((${step_count:-0} + 1))
    printf '%s/%02d-%.40s.log\n' "$step_log_dir" "$step_count" "$name"
}

_step_seconds() {
    local start=$1 now
    now=$(date +%s.%N)
    awk -v a="$start" -v b="$now" 'BEGIN { printf "%.1f s", b - a }'
}

_step_failed() {
    local name=$1 status=$2 log=$3 start=$4
    echo "$step_prefix: $name: FAILED with status $status after $(_step_seconds "$start")" >&2
    if [[ -n $log ]]; then
        echo "---- last lines of $log" >&2
        tail -n 40 "$log" >&2
        echo "----" >&2
    fi
    if [[ -n $step_advice_text ]]; then
        echo "$step_prefix: $step_advice_text" >&2
    fi
    return "$status"
}

step() {
    local name=$1 start status=0 log
    shift
    log=$(_step_log "$name")
    start=$(date +%s.%N)
    "$@" >"$log" 2>&1 </dev/null || status=$?
    if ((status)); then
        _step_failed "$name" "$status" "$log" "$start"
        return "$status"
    fi
    rm -f "$log"
    echo "$step_prefix: $name: ok ($(_step_seconds "$start"))"
}

step_shown() {
    local name=$1 start status=0
    shift
    echo "$step_prefix: $name ..."
    start=$(date +%s.%N)
    "$@" || status=$?
    if ((status)); then
        _step_failed "$name" "$status" "" "$start"
        return "$status"
    fi
    echo "$step_prefix: $name: ok ($(_step_seconds "$start"))"
}
