#!/bin/bash
# No program or library of a build looks for libraries in the current folder or in one named relative to it: an
# empty or relative RUNPATH (or RPATH) entry would let whoever can write the folder a program is run from supply
# its libraries. Every entry is absolute or starts at $ORIGIN, the object's own folder.
set -euo pipefail
build=${1:?usage: runpath_test.sh <build folder>}

checked=0
bad=0
while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -tx1 | tr -d ' \n') == 7f454c46 ]] || continue
    checked=$((checked + 1))
    readelf -d "$file" | awk -v file="$file" '
        /\((RUNPATH|RPATH)\)/ {
            value = $0
            sub(/^[^[]*\[/, "", value)
            sub(/\][^]]*$/, "", value)
            n = split(value, entries, ":")
            if (n == 0) {
                printf "%s: empty search path\n", file
                bad = 1
            }
            for (i = 1; i <= n; i++) {
                if (entries[i] !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) {
                    printf "%s: entry \"%s\" of [%s]\n", file, entries[i], value
                    bad = 1
                    break
                }
            }
        }
        END { exit bad }' || bad=1
done < <(find "$build" -type f \( -perm -u+x -o -name '*.so' -o -name '*.so.*' \) -not -path '*/CMakeFiles/*' -print0)

# The program's own libraries must have been among them, or nothing was checked.
if [[ ! -f $build/src/libtessela_core.so ]]; then
    echo "no libtessela_core.so in $build/src: is the build complete?" >&2
    exit 1
fi
echo "checked $checked programs and libraries"
exit $bad
