#!/bin/sh
# The libraries below the driver read no setting of the run: the driver
# hands them what they need (a scan plan, the index's cell layout, a
# report style).  Fails, naming the lines, when a source file of words/,
# scan/, index/ or report/ names a settings global or the options' record,
# or includes a driver header.
# Usage: settings_below_driver_test.sh SOURCE_DIR
cd "$1" || exit 2
globals='\bopt_[A-Za-z0-9_]+|\bfile_table\b|\boutput_name\b|\bwalk_patterns\b|\bRunOptions\b'
found=$(grep -rnE --include='*.cc' --include='*.h' --include='*.inc' \
    -e "$globals" -e '#include "driver/' words scan index report)
if [ -n "$found" ]; then
    echo "settings read below the driver:"
    echo "$found"
    exit 1
fi
echo "no settings read in words/, scan/, index/, report/"
