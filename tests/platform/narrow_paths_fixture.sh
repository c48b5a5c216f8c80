#!/bin/bash
# The check of narrow_paths.sh on its fixture: it must name exactly the lines of flagged.cpp marked
# "flagged" (each a way in which a path was once made of text outside the platform layer) and no
# line of allowed.cpp, and fail.
set -u
here=$(dirname "$0")
fixture=$here/data/narrow_paths
out=$("$here/narrow_paths.sh" "$fixture" 2>/dev/null)
status=$?
want=$(grep -n '// flagged$' "$fixture/flagged.cpp" | cut -d: -f1)
got=$(sed -n 's|^.*/flagged\.cpp:\([0-9]*\):.*|\1|p' <<<"$out")
ok=1
[ "$status" = 1 ] || { echo "the check passed a fixture with narrow paths"; ok=0; }
if [ "$got" != "$want" ]; then
    echo "lines named:"
    echo "$got" | tr '\n' ' '
    echo
    echo "lines marked:"
    echo "$want" | tr '\n' ' '
    echo
    ok=0
fi
if grep -q 'allowed\.cpp' <<<"$out"; then
    echo "allowed.cpp named:"
    grep 'allowed\.cpp' <<<"$out"
    ok=0
fi
[ "$ok" = 1 ]
