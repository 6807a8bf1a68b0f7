#!/bin/sh
# The libraries below the driver read no setting of the run: the driver
# hands them what they need (a word search, a scan plan, a report style).
# Fails, naming them, when a library other than the driver's holds a
# symbol of a variable that the driver's library or the settings' library
# defines (any, by the libraries' symbol tables: an extern global, a
# static member, an inline variable or the static of an inline function),
# or when a source file below the driver includes a driver header (where
# the options' record is).
# Usage: settings_below_driver_test.sh SOURCE_DIR DRIVER_LIB SETTINGS_LIB OTHER_LIB...
source_dir=$1 driver=$2 settings=$3
shift 3
status=0

# The variables a library defines: data symbols (bss, data, read-only,
# small, weak and unique objects), but those the compiler makes for every
# library alike (type information, virtual tables, guards, personality)
# and the standard library's own (std::ranges::__cust::iter_move, an
# inline variable that any use of <algorithm> may emit).
# Mangled names, one a line (demangled only to be shown).
variables_of() {
    nm --defined-only --format=posix "$1" 2>/dev/null |
        awk '$2 ~ /^[BDGRSVu]$/ { print $1 }' |
        grep -vE '^(DW\.ref\.|_ZTI|_ZTS|_ZTV|_ZTT|_ZTC|_ZGV|_ZNSt|_ZSt|\.)' | sort -u
}

# Every symbol a library names, defined or not.
symbols_of() {
    nm --format=posix "$1" 2>/dev/null | awk 'NF >= 2 { print $1 }' | sort -u
}

owned=$(mktemp) named=$(mktemp)
trap 'rm -f "$owned" "$named"' EXIT
variables_of "$driver" >"$owned"
variables_of "$settings" >>"$owned"
# The statics of the driver's own files are local: no other library can
# name them, and the check is of what crosses a library's edge.
for lib in "$settings" "$@"; do
    symbols_of "$lib" >"$named"
    if [ "$lib" = "$settings" ]; then
        found=$(variables_of "$driver" | comm -12 - "$named")
    else
        found=$(sort -u "$owned" | comm -12 - "$named")
    fi
    if [ -n "$found" ]; then
        echo "$(basename "$lib") names variables of the driver or the settings:"
        echo "$found" | c++filt | sed 's/^/    /'
        status=1
    fi
done

cd "$source_dir" || exit 2
includes=$(grep -rnE --include='*.cc' --include='*.h' --include='*.inc' \
    '#include "driver/' base text files parallel walk words index tags scan report site settings)
if [ -n "$includes" ]; then
    echo "driver headers included below the driver:"
    echo "$includes"
    status=1
fi
[ $status -eq 0 ] && echo "no library below the driver names a variable of the driver or the settings"
exit $status
