#!/usr/bin/env bash
# The bash completion: what it offers for a command line, run in a scratch
# folder with a few files.  Usage: completion_test.sh COMPLETION_SCRIPT
set -u
script=$(realpath "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
touch -- -a list.rsp 'my file.c' main.c
mkdir src
source "$script"

failures=0
# check LINE EXPECTED WORD...: the words are COMP_WORDS as bash cuts LINE
# (it also cuts at "@"); EXPECTED is the sorted replies, joined by "|".
check() {
    local line=$1 want=$2
    shift 2
    COMP_LINE=$line COMP_POINT=${#line} COMP_WORDS=("$@") COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _kovra
    local got
    got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|')
    if [ "$got" != "$want" ]; then
        echo "FAIL: '$line': got '$got', want '$want'"
        failures=$((failures + 1))
    fi
}

check "kovra -" "--|-?|-m|-m-|-n|-o|-q|-v|-v-|-x|-x0|-x1|-x2|-x3|-x4" kovra -
check "kovra -X" "" kovra -X
check "kovra -x" "-x0|-x1|-x2|-x3|-x4" kovra -x
check "kovra +" "++" kovra +
check "kovra -om" "-omain.c|-omy file.c" kovra -om
check "kovra foo m" "" kovra foo m
check "kovra foo -- m" "main.c|my file.c" kovra foo -- m
check "kovra foo -- -" "-a" kovra foo -- -
check "kovra foo -- a.c +" "++" kovra foo -- a.c +
check "kovra foo -- a.c ++ -v" "-v|-v-" kovra foo -- a.c ++ -v
check "kovra -- s" "src" kovra -- s
check "kovra foo @l" "list.rsp" kovra foo @ l
check "kovra -- @m" "main.c|my file.c" kovra -- @ m
check "kovra @" "@-a|@list.rsp|@main.c|@my file.c|@src" kovra @
exit $((failures > 0))
