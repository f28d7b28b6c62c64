#!/usr/bin/env bash
# Runs a command on an X display of its own where a window manager runs, as on
# a musician's desktop: Openbox with its stock configuration gives each new
# window the keyboard focus, frames it with a close button and closes it with
# Alt+F4. Keyboard tests need that; the other GUI tests run on a bare display.
#   tests/with-window-manager.sh COMMAND [ARGUMENTS...]
# The command's exit status is this script's. Xvfb and Openbox are ended
# when it returns, whatever happens.
set -euo pipefail

[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
for tool in Xvfb openbox xprop; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/install-dependencies.sh installs it)" >&2; exit 2; }
done

work="$(mktemp -d)"
server=""
manager=""
finish() {
    [ -z "$manager" ] || kill "$manager" 2>/dev/null || true
    [ -z "$server" ] || kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT HUP

fail() {
    echo "$0: $1" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
    done
    exit 2
}

# Xvfb picks a free display number and writes it once it accepts connections.
# -noreset keeps the atoms when the last client leaves, as on a desktop.
exec 3< <(exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset 2>"$work/xvfb.log")
server=$!
number=""
read -r -t 30 -u 3 number || true
[ -n "$number" ] || fail "Xvfb did not start within 30 s"
export DISPLAY=":$number"

# Openbox with the system's configuration; its own files go to the work folder.
XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" \
    openbox --config-file /etc/xdg/openbox/rc.xml >"$work/openbox.log" 2>&1 &
manager=$!

# An EWMH window manager names its check window on the root once it manages
# the screen: that is the sign it is ready, waited for with a bound.
ready=no
for _ in $(seq 1 1000); do
    if xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
        ready=yes
        break
    fi
    kill -0 "$manager" 2>/dev/null || fail "Openbox ended at its start"
    sleep 0.01
done
[ "$ready" = yes ] || fail "Openbox was not ready within 10 s"

status=0
"$@" || status=$?
exit "$status"
