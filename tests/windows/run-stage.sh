#!/usr/bin/env bash
# The Windows stage: cross-builds the programs, the installer and the test
# executable (scripts/build-windows.sh), then under Wine on a virtual X display:
#   1. the test executable (engines, fault table, the window program's parts
#      with real input through Windows' SendInput), against the in-process
#      simulated instrument;
#   2. the installer, silently; the installed tool reads the nine settings,
#      checks the release file and updates an outdated simulated instrument;
#      the installed window program connects and reads the nine settings;
#   3. the uninstaller, silently.
#   tests/windows/run-stage.sh [BUILD_FOLDER]
set -euo pipefail
here="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$here/build-windows}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

# Wine with a prefix and a home of its own: its Documents folder and its trash
# are then ours, not the user's.
export WINEPREFIX="$build/wine/prefix" HOME="$build/wine/home"
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree=;mshtml="
mkdir -p "$HOME"
unset QUARZWELL_SIMULATOR
wine=(wine)
command -v wine >/dev/null || wine=(/usr/lib/wine/wine64)

failures=0
check() { # check WHAT COMMAND...: runs it, says passed or failed
    local what="$1"
    shift
    if "$@"; then
        echo "passed: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}

# countOf WORD ENDING LOG: the number in GoogleTest's closing line "[  WORD  ] N tests<ENDING>", or 0.
# (The test executable's lines end in CR LF, as Windows writes text.)
countOf() {
    local n
    n="$(tr -d '\r' <"$3" | sed -n "s/^\[  $1\] \([0-9]*\) tests\?$2\$/\1/p" | tail -n 1)"
    echo "${n:-0}"
}

# Everything that talks to Wine runs under one virtual X display, with one wineserver.
run_under_display() {
    # No window manager: Wine would wait 2 s for every window it closes.
    "${wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
    "${wine[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null

    echo "== the tests under Wine =="
    # Side by side: the suites that put windows on the display (they mostly
    # wait for Wine's windows), and the others, which open none, in shards
    # (the tool's suite alone starts a Windows process for each of its runs).
    local tests="$build/tests/windows/quarzwell_windows_tests.exe" logs="$build/test-output"
    local windowed="ParametersTab.*:FirmwareTab.*:MainWindow.*:WindowDialogs.*:SettingControls.*:ChannelKnobs.*"
    windowed+=":SwitchButtonTest.*:DirectControl.*:PresetsTabTest.*:ApplicationTest.*:DetectionWindow.*:UpdateWindow.*"
    local shards=3 runs=() names=() i
    mkdir -p "$logs"
    rm -f "$logs"/windows-tests-*.log
    "${wine[@]}" "$tests" "--gtest_filter=$windowed" >"$logs/windows-tests-windowed.log" 2>&1 &
    runs+=($!)
    names+=(windowed)
    for ((i = 0; i < shards; i++)); do
        GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "${wine[@]}" "$tests" "--gtest_filter=-$windowed" \
            >"$logs/windows-tests-other-$i.log" 2>&1 &
        runs+=($!)
        names+=("other-$i")
    done
    local passed=0 failed=0 skipped=0 status log
    for i in "${!runs[@]}"; do
        status=0
        wait "${runs[$i]}" || status=$?
        log="$logs/windows-tests-${names[$i]}.log"
        grep -v '^ALSA' "$log" | grep -E '^\[(  FAILED  |  SKIPPED )\]|Failure|Skipped|^\[==========\] .* ran' || true
        passed=$((passed + $(countOf 'PASSED  ' '\.' "$log")))
        failed=$((failed + $(countOf 'FAILED  ' ', listed below:' "$log")))
        skipped=$((skipped + $(countOf 'SKIPPED ' ', listed below:' "$log")))
        check "the tests under Wine, ${names[$i]} (exit $status)" test "$status" -eq 0
    done
    echo "Wine: $passed passed, $failed failed, $skipped skipped"
    # The slowest suites, to balance the runs by.
    cat "$logs"/windows-tests-*.log | tr -d '\r' | sed -n 's/^\[----------\] \([0-9]* tests\? from [A-Za-z]*\) (\([0-9]*\) ms total)$/\2 ms  \1/p' \
        | sort -n -r | head -n 5

    echo "== the installer, silently =="
    local installer
    installer="$(ls "$build"/Quarzwell-Connection-*-win64-setup.exe)"
    check "silent install" "${wine[@]}" "$installer" /S
    local programFiles="$WINEPREFIX/drive_c/Program Files/Quarzwell Connection"
    check "the folder holds both programs and the release file" test -f "$programFiles/quarzwell.exe" \
        -a -f "$programFiles/Quarzwell Connection.exe" -a -f "$programFiles/Quarzwell_Firmware_Release_V1.0.2.1.qzf"
    check "the Start menu entry" test -f "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quarzwell Connection/Quarzwell Connection.lnk"
    check "the presets folder" test -d "$WINEPREFIX/drive_c/ProgramData/Ulverin/quarzwell/Presets"
    check "the uninstaller is listed among the installed programs" bash -c \
        "'${wine[*]}' reg query 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quarzwell Connection' /v UninstallString | grep -q Uninstall.exe"

    local tool='C:\Program Files\Quarzwell Connection\quarzwell.exe'
    local out="$build/test-output/installed"
    mkdir -p "$out"
    QUARZWELL_SIMULATOR=1 "${wine[@]}" "$tool" get >"$out/get.txt" 2>"$out/get.err" || true
    cat "$out/get.txt"
    check "the installed tool reads the nine settings" bash -c \
        "[ \$(grep -c '^[a-z-]*=[0-9a-z]* (.*)' '$out/get.txt') -eq 9 ] && grep -q '^receive-channel=1 (channel 1)' '$out/get.txt'"
    check "the installed tool checks the release file beside it" bash -c \
        "'${wine[*]}' '$tool' firmware check >'$out/check.txt' 2>&1; grep -q '1.0.2.1' '$out/check.txt'"
    QUARZWELL_SIMULATOR=version=1.0.0.7 "${wine[@]}" "$tool" firmware update --yes --restart-wait 10 \
        >"$out/update.txt" 2>&1 || true
    tail -n 3 "$out/update.txt"
    check "the installed tool updates an outdated instrument to the release" \
        grep -q 'The Quarzwell now reports firmware 1.0.2.1.' "$out/update.txt"

    # Ctrl-C in the middle of the transfer, as a terminal sends it: SIGINT to
    # the process, which Wine hands to the tool's console control handler.
    local interrupted
    QUARZWELL_SIMULATOR=version=1.0.0.7,late-reply=10 "${wine[@]}" "$tool" firmware update --yes \
        >"$out/interrupted.txt" 2>"$out/interrupted.err" &
    interrupted=$!
    for _ in $(seq 1 120); do
        grep -q 'Firmware update: 10%' "$out/interrupted.err" 2>/dev/null && break
        sleep 0.5
    done
    kill -INT "$interrupted" 2>/dev/null || true
    local interruptedStatus=0
    wait "$interrupted" || interruptedStatus=$?
    grep -v '^ALSA' "$out/interrupted.err" | tail -n 1
    check "Ctrl-C during an update: the transfer ends, the boot loader waits, exit 130 ($interruptedStatus)" bash -c \
        "[ $interruptedStatus -eq 130 ] && grep -q 'waits in its boot loader. \"quarzwell firmware update\" finishes the job.' '$out/interrupted.err'"

    # The window program: it connects and reads the nine settings (the trace
    # shows the identity reply and nine answers), each tab is clicked with
    # xdotool from the Linux side against Wine's window, and a screenshot of
    # the screen is kept for each.
    local trace="$out/program-trace.log" answered=0
    rm -f "$trace" "$out"/installed-*.png
    QUARZWELL_SIMULATOR="trace=Z:$(echo "$trace" | tr / '\\')" \
        "${wine[@]}" 'C:\Program Files\Quarzwell Connection\Quarzwell Connection.exe' 2>/dev/null &
    local program=$!
    for _ in $(seq 1 120); do
        answered=$(grep -c ' out F0 ' "$trace" 2>/dev/null || true)
        [ "${answered:-0}" -ge 10 ] && break
        sleep 0.5
    done
    check "the installed window program connects and reads the nine settings ($answered answers)" \
        test "${answered:-0}" -ge 10
    local window X Y WIDTH HEIGHT SCREEN
    window="$(xdotool search --name '^Quarzwell Connection$' | head -n 1 || true)"
    if [ -n "$window" ]; then
        eval "$(xdotool getwindowgeometry --shell "$window")"
        # The tabs' centres, below the caption that Wine draws for an unmanaged window.
        for tab in configuration:45 firmware:172 presets:268; do
            xdotool mousemove $((X + ${tab#*:})) $((Y + 36)) click 1
            sleep 1 # the window's next frame: nothing outside the program can tell when it is drawn
            xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/installed-${tab%:*}.png" 2>/dev/null || true
        done
    fi
    check "screenshots of the installed window program's three tabs" \
        test -s "$out/installed-configuration.png" -a -s "$out/installed-presets.png"
    # A second start hands its command line to the running one, which says
    # "Multiple instance", and ends by itself.
    local second secondEnded=0
    "${wine[@]}" 'C:\Program Files\Quarzwell Connection\Quarzwell Connection.exe' 'C:\Users\me\Bass.preset' 2>/dev/null &
    second=$!
    for _ in $(seq 1 60); do
        kill -0 "$second" 2>/dev/null || { secondEnded=1; break; }
        sleep 0.5
    done
    check "a second start ends by itself" test "$secondEnded" -eq 1
    local box=""
    for _ in $(seq 1 20); do
        box="$(xdotool search --name '^Multiple instance$' 2>/dev/null | head -n 1 || true)"
        [ -n "$box" ] && break
        sleep 0.5
    done
    check "the running instance shows \"Multiple instance\"" test -n "$box"
    sleep 1 # the box's first frame, as for the tabs
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$out/installed-multiple-instance.png" 2>/dev/null || true
    kill "$second" "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    wineserver -k 2>/dev/null || true

    echo "== the uninstaller, silently =="
    "${wine[@]}" "C:\\Program Files\\Quarzwell Connection\\Uninstall.exe" /S || true
    for _ in $(seq 1 40); do # it copies itself away and runs from there
        [ -e "$programFiles/quarzwell.exe" ] || break
        sleep 0.5
    done
    check "silent uninstall removes the programs" test ! -e "$programFiles/quarzwell.exe"
    check "silent uninstall keeps the presets folder" test -d "$WINEPREFIX/drive_c/ProgramData/Ulverin/quarzwell/Presets"
}
# Started again under the virtual display, once everything is built.
if [ "${QUARZWELL_UNDER_DISPLAY:-}" = 1 ]; then
    run_under_display
    echo "$failures checks failed"
    exit $((failures > 0))
fi

stageStart=$(date +%s)
# The test executable is built with the programs: one run of make keeps both cores busy.
QUARZWELL_WINDOWS_EXTRA_TARGETS=quarzwell_windows_tests "$here/scripts/build-windows.sh" "$build"
built=$(date +%s)
QUARZWELL_UNDER_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$build" && status=0 || status=$?
end=$(date +%s)
echo "== Windows stage times: cross build with the test executable and the installer $((built - stageStart)) s," \
    "under Wine $((end - built)) s, in all $((end - stageStart)) s =="
exit "$status"
