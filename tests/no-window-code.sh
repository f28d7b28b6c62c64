#!/usr/bin/env bash
# Fails when a program that shows no window carries JUCE's window code:
# lists the window classes found among the symbols of each program given.
#   tests/no-window-code.sh PROGRAM...
set -euo pipefail
window_classes='juce::(Component|Graphics|DialogWindow|TopLevelWindow)\b'
status=0
for program in "$@"; do
    symbols="$(nm -C "$program")"
    if [ -z "$symbols" ]; then
        echo "$program: nm listed no symbols" >&2
        status=1
        continue
    fi
    found="$(grep -E "$window_classes" <<<"$symbols" || true)"
    if [ -n "$found" ]; then
        echo "$program holds $(wc -l <<<"$found") window symbols, among them:" >&2
        head -20 <<<"$found" >&2
        status=1
    else
        echo "$program: no window symbols"
    fi
done
exit $status
