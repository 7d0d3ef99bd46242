#!/usr/bin/env bash
# The bash completion offers every command, and for each command exactly the
# options its --help lists; unit words after convert's unit options, file
# names for files. Run with and without bash-completion's helpers, since the
# file may be sourced on its own.
# usage: check_completion.sh QUILVAN-BATCH COMPLETION-FILE
set -u
batch=$1
completion=$2
failed=0

fail()
{
    echo "check_completion: $*" >&2
    failed=1
}

# The completions of the words, the last one the word being completed.
offered()
{
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _quilvan_batch
    [[ ${#COMPREPLY[@]} -eq 0 ]] || printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort
}

expect()
{
    local want=$1
    shift
    local got
    got=$(offered "$@" | tr '\n' ' ')
    [[ $got == "$want" ]] || fail "[$mode] $* -> \"$got\", expected \"$want\""
}

run_checks()
{
    # Every command the program's --help lists.
    local commands
    commands=$("$batch" --help | sed -n '/^commands:/,/^$/p' | sed -n 's/^  \([a-z][a-z]*\)\( .*\)\{0,1\}$/\1/p')
    [[ -n $commands ]] || fail "--help lists no commands"
    expect "$(printf '%s\n' $commands | LC_ALL=C sort | tr '\n' ' ')" quilvan-batch ""
    expect "--help --quiet --version " quilvan-batch --
    expect "convert " quilvan-batch --quiet con
    expect "fahrenheit farenheit " quilvan-batch convert old.set new.in --temp f
    expect "km/h km/hour " quilvan-batch convert --wind km
    expect "" quilvan-batch table x --year ""
    expect "morris " quilvan-batch plan --method m
    expect "semicolon " quilvan-batch climate s.csv --delimiter=s
    # Every option --help lists, and no other, for each command.
    local command help_options
    for command in $commands; do
        help_options=$("$batch" "$command" --help |
            sed -n '/^options:/,/^$/p' |
            sed -n 's/^  \(-[^ ,]*\)\(, \(--[^ ]*\)\)\{0,1\}.*/\1 \3/p' |
            awk '{ print ($2 != "" ? $2 : $1) }' | LC_ALL=C sort | tr '\n' ' ')
        [[ -n $help_options ]] || fail "$command --help lists no options"
        expect "$help_options" quilvan-batch "$command" -
    done
    # File names for the files.
    local dir
    dir=$(mktemp -d)
    touch "$dir/plan.csv" "$dir/plain.in"
    (
        cd "$dir" || exit 1
        expect "plan.csv " quilvan-batch sweep plan.in plan
        expect "plain.in plan.csv " quilvan-batch simulate --csv pla
    ) || failed=1
    rm -rf "$dir"
}

mode=plain
(
    # shellcheck source=/dev/null
    source "$completion"
    run_checks
    exit $failed
) || failed=1

if [[ -r /usr/share/bash-completion/bash_completion ]]; then
    mode=bash-completion
    (
        # shellcheck source=/dev/null
        source /usr/share/bash-completion/bash_completion
        # shellcheck source=/dev/null
        source "$completion"
        run_checks
        expect "kelvin " quilvan-batch convert --temp=ke
        exit $failed
    ) || failed=1
fi
exit $failed
