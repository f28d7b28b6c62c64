#!/usr/bin/env bash
# Runs inside the QEMU guest (started by run-stage.sh), as root, on the host's
# root file system: every check of the system stage, one after another. Each
# prints its name and its result; the exit status says whether all passed.
#   guest-checks.sh BUILD_FOLDER KERNEL_ROOT
set -euo pipefail
build="$1"
kernel_root="$2"
sim="$build/sim/quarzwell-sim"
work="$(mktemp -d)"
export XDG_RUNTIME_DIR="$work"

passed=0
failed=0
not_run=0

# Runs one check in a subshell with errexit on: the first failing command fails it.
check() {
    local name="$1"
    shift
    echo "=== check: $name"
    set +e
    (set -e; "$@")
    local status=$?
    set -e
    if [ $status -eq 0 ]; then
        echo "--- ok: $name"
        passed=$((passed + 1))
    else
        echo "--- FAILED: $name (status $status)"
        failed=$((failed + 1))
    fi
}

skip() {
    echo "=== check: $1"
    echo "--- NOT RUN: $1 ($2)"
    not_run=$((not_run + 1))
}

# Polls until a command succeeds, for at most $1 seconds.
wait_for() {
    local limit=$(( $(date +%s) + $1 ))
    shift
    until "$@"; do
        [ "$(date +%s)" -lt "$limit" ] || return 1
        sleep 0.1
    done
}

sim_ports_listed() { aconnect -l | grep -q "'Quarzwell Simulator *'"; }

# quarzwell-sim runs in the background of this shell, which alone can wait for it.
sim_pid=""
sim_status=""
start_sim() {
    "$sim" "$@" > "$work/sim.out" 2> "$work/sim.err" &
    sim_pid=$!
}
stop_sim() {
    [ -n "$sim_pid" ] || return 0
    sim_status=0
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" || sim_status=$?
    sim_pid=""
}

#------------------------------------------------------------------------------
# 1. The sequencer and its ports.

no_midi_yet() {
    local status=0
    "$sim" > "$work/nomidi.out" 2> "$work/nomidi.err" || status=$?
    cat "$work/nomidi.err"
    [ "$status" -eq 1 ]
    [ "$(wc -l < "$work/nomidi.err")" -eq 1 ]
    grep -q "this system has no MIDI" "$work/nomidi.err"
}

load_modules() {
    modprobe -d "$kernel_root" snd-seq
    modprobe -d "$kernel_root" snd-seq-dummy
    modprobe -d "$kernel_root" snd-virmidi midi_devs=1
    wait_for 10 test -c /dev/snd/seq
    lsmod | grep '^snd'
}

list_ports() {
    aconnect -l | tee "$work/ports"
    grep -q "'Midi Through Port-0 *'" "$work/ports"
    grep -q "'VirMIDI 0-0 *'" "$work/ports"
}

check "without the sequencer, quarzwell-sim says so and stops with an error" no_midi_yet
check "the sequencer modules load (snd-seq, snd-seq-dummy, snd-virmidi)" load_modules
check "the sequencer lists its ports" list_ports

#------------------------------------------------------------------------------
# 2. The port layer's system ports, across two processes.

system_port_tests() { "$build/tests/system/system_port_tests"; }
check "system ports: list, open, send and receive across two processes, SysEx whole, a port that disappears; the MIDI system reached" \
    system_port_tests

#------------------------------------------------------------------------------
# quarzwell-sim itself, and the settings round trip measured here.

sim_listed_or_gone() { sim_ports_listed || ! kill -0 "$sim_pid" 2>/dev/null; }

sim_starts() {
    wait_for 60 sim_listed_or_gone || true
    if ! sim_ports_listed; then
        echo "quarzwell-sim's ports never appeared"
        cat "$work/sim.out" "$work/sim.err"
        return 1
    fi
    cat "$work/sim.out"
    grep -q 'running firmware 1.0.2.1' "$work/sim.out"
    grep -q 'input  "Quarzwell Simulator"' "$work/sim.out"
    grep -q 'output "Quarzwell Simulator"' "$work/sim.out"
}

# A tool that knows nothing of JUCE: amidi on a VirMIDI card, wired to the simulator.
sim_answers_amidi() {
    local virmidi sim_in sim_out
    virmidi="$(aconnect -l | sed -n "s/^client \([0-9]*\): 'Virtual Raw MIDI 0-0'.*/\1/p")"
    sim_in="$(sed -n 's/^  input .*(ALSA port \([0-9]*:[0-9]*\)).*/\1/p' "$work/sim.out")"
    sim_out="$(sed -n 's/^  output .*(ALSA port \([0-9]*:[0-9]*\)).*/\1/p' "$work/sim.out")"
    [ -n "$virmidi" ] && [ -n "$sim_in" ] && [ -n "$sim_out" ]
    aconnect "$virmidi:0" "$sim_in"
    aconnect "$sim_out" "$virmidi:0"
    amidi -p hw:0,0 -S 'F0 7E 7F 06 01 F7' -d -t 2 | tee "$work/amidi.out"
    echo
    aconnect -d "$virmidi:0" "$sim_in"
    aconnect -d "$sim_out" "$virmidi:0"
    tr -d ' \n' < "$work/amidi.out" | grep -q 'F07E0106020022510400010101000201F7'
}

round_trip_bench() { "$build/bench/alsa_round_trip_bench" --benchmark_counters_tabular=true; }

sim_stopped() {
    cat "$work/sim.out" "$work/sim.err"
    [ "$sim_status" = 0 ]
    grep -q 'stopped' "$work/sim.out"
    if sim_ports_listed; then
        echo "its ports are still listed"
        return 1
    fi
    # What amidi sent and what the simulator answered, in its trace.
    grep -q ' in F0 7E 7F 06 01 F7$' "$work/sim-trace.log"
    grep -q ' out F0 7E 01 06 02 ' "$work/sim-trace.log"
}

start_sim "trace=$work/sim-trace.log"
check "quarzwell-sim opens its ports on the sequencer" sim_starts
check "quarzwell-sim answers amidi's Identity Request through a VirMIDI port" sim_answers_amidi
check "bench: a settings get through ALSA against in-process virtual ports" round_trip_bench
stop_sim
check "quarzwell-sim stops on SIGTERM and its ports leave" sim_stopped

#------------------------------------------------------------------------------
# 3. The command-line tool against quarzwell-sim, through the system's ports
# only (QUARZWELL_SIMULATOR is not set here). The simulator runs on between
# the tool's runs, so what one run sets, the next one reads.

tool="$build/cli/quarzwell"
run_tool() {
    echo "\$ quarzwell $*"
    (cd "$work" && "$tool" "$@") 2>&1 | tee "$work/tool.out"
    return "${PIPESTATUS[0]}"
}

tool_detects() {
    run_tool detect
    grep -q 'Quarzwell found: input [0-9]* "Quarzwell Simulator", output [0-9]* "Quarzwell Simulator"' "$work/tool.out"
    grep -q 'Firmware version: 1.0.2.1 (current)' "$work/tool.out"
}

# Each differs from the instrument's default, so each read-back shows a write.
all_nine_written=(receive-channel=5 transmit-channel=9 audio-gate-threshold=2 note-priority=1 legato-mode=0
                  lfo-key-retrigger=0 velocity-response=2 aftertouch-response=2 arpeggiator-hold=1)
tool_reads_and_writes_settings() {
    run_tool get
    [ "$(grep -c '^[a-z-]*=[0-9]' "$work/tool.out")" -eq 9 ]
    run_tool set "${all_nine_written[@]}"
    run_tool get
    local setting
    for setting in "${all_nine_written[@]}"; do
        grep -q "^$setting\b" "$work/tool.out" || { echo "not read back: $setting"; return 1; }
    done
}

tool_moves_a_preset() {
    run_tool preset pull 3 slot3.preset
    run_tool preset push slot3.preset 12 --verify
    grep -q 'read back' "$work/tool.out"
    run_tool preset pull 12 slot12.preset
    run_tool preset show slot3.preset > /dev/null
    sed 's/slot3/SLOT/g' "$work/tool.out" > "$work/show3"
    run_tool preset show slot12.preset > /dev/null
    sed 's/slot12/SLOT/g' "$work/tool.out" | diff "$work/show3" -
}

tool_reports_outdated() {
    run_tool detect
    grep -q 'Firmware version: 1.0.0.7 (outdated' "$work/tool.out"
}

tool_updates_firmware() {
    run_tool firmware update --yes
    grep -q 'now reports firmware 1.0.2.1' "$work/tool.out"
    run_tool detect
    grep -q 'Firmware version: 1.0.2.1 (current)' "$work/tool.out"
}

if [ ! -x "$tool" ]; then
    skip "the command-line tool against quarzwell-sim" "$tool was not built"
else
    start_sim "trace=$work/tool-trace.log"
    wait_for 60 sim_listed_or_gone || true
    check "quarzwell detect finds quarzwell-sim through the system's ports" tool_detects
    check "quarzwell get and set: all nine settings written and read back" tool_reads_and_writes_settings
    check "quarzwell preset: slot 3 pulled, pushed to slot 12 with --verify, pulled back the same" tool_moves_a_preset
    stop_sim
    start_sim version=1.0.0.7
    wait_for 60 sim_listed_or_gone || true
    check "quarzwell detect reports an outdated instrument" tool_reports_outdated
    check "quarzwell firmware update: the instrument then reports 1.0.2.1" tool_updates_firmware
    stop_sim
fi

#------------------------------------------------------------------------------
# 4. The window program under Xvfb with quarzwell-sim: it must connect and
# read the nine settings, which the simulator's trace shows.

program="$build/app/QuarzwellConnection_artefacts/RelWithDebInfo/Quarzwell Connection"

# The get commands that came in, each answered with its set command.
nine_gets_answered() {
    local trace="$1" get set
    for get in 06:05 08:07 0A:09 0C:0B 0E:0D 10:0F 12:11 14:13 26:25; do
        set="${get#*:}"
        get="${get%:*}"
        awk -v c="$get" '$2 == "in" && $3 == "F0" && $4 == "00" && $5 == "22" && $6 == "51" && $11 == c { found = 1 }
                         END { exit !found }' "$trace" || return 1
        awk -v c="$set" '$2 == "out" && $3 == "F0" && $4 == "00" && $5 == "22" && $6 == "51" && $11 == c { found = 1 }
                         END { exit !found }' "$trace" || return 1
    done
}

program_reads_settings() {
    local trace="$1"
    if ! wait_for 180 nine_gets_answered "$trace"; then
        echo "the program did not read the nine settings; the simulator's trace:"
        cat "$trace"
        cat "$work/program.out"
        return 1
    fi
    # The Identity Request came first: the program found the instrument on its own.
    head -1 "$trace"
    grep -q ' in F0 7E 7F 06 01 F7$' "$trace"
    grep -c ' in F0 00 22 51 ' "$trace"
}

# Starts a window program under Xvfb against a fresh quarzwell-sim and checks
# that it reads the nine settings.
#   window_program_check NAME PROGRAM
window_program_check() {
    local name="$1" program="$2" trace="$work/program-trace-$RANDOM.log" xvfb_pid
    start_sim "trace=$trace"
    wait_for 60 sim_listed_or_gone || true
    rm -f "$work/program.pid"
    xvfb-run -a -s "-screen 0 1280x1024x24" sh -c 'echo $$ > "$1"; exec "$2"' sh "$work/program.pid" "$program" \
        > "$work/program.out" 2>&1 &
    xvfb_pid=$!
    check "$name" program_reads_settings "$trace"
    if wait_for 10 test -s "$work/program.pid"; then
        kill -TERM "$(cat "$work/program.pid")" 2>/dev/null || true
    else
        kill -TERM "$xvfb_pid" 2>/dev/null || true
    fi
    wait "$xvfb_pid" || true
    stop_sim
}

if [ ! -x "$program" ]; then
    skip "the window program connects to quarzwell-sim and reads the nine settings" "$program was not built"
else
    window_program_check "the window program connects to quarzwell-sim and reads the nine settings" "$program"
fi

#------------------------------------------------------------------------------
# 5. The Debian package, unpacked here as dpkg would install it (the root file
# system is read-only), its programs run from there against quarzwell-sim.

package_root="$work/package"
package_unpacks() {
    dpkg-deb --info "$deb" | grep -E '^ (Package|Version|Depends):'
    dpkg-deb -x "$deb" "$package_root"
    test -x "$package_root/usr/bin/quarzwell"
    test -x "$package_root/usr/bin/quarzwell-connection"
    test -f "$package_root/usr/share/quarzwell/Quarzwell_Firmware_Release_V1.0.2.1.qzf"
}

installed_tool_detects() {
    echo "\$ quarzwell detect (installed)"
    (cd "$work" && "$package_root/usr/bin/quarzwell" detect) 2>&1 | tee "$work/tool.out"
    grep -q 'Quarzwell found: input [0-9]* "Quarzwell Simulator", output [0-9]* "Quarzwell Simulator"' "$work/tool.out"
    grep -q 'Firmware version: 1.0.2.1 (current)' "$work/tool.out"
    # Its release file is found in share/, not beside it.
    (cd "$work" && "$package_root/usr/bin/quarzwell" firmware check) 2>&1 | tee "$work/tool.out"
    grep -q "^$package_root/usr/share/quarzwell/Quarzwell_Firmware_Release_V1.0.2.1.qzf is a firmware release file" \
        "$work/tool.out"
}

deb="$(ls "$build"/quarzwell-connection_*.deb 2>/dev/null | head -1 || true)"
if [ -z "$deb" ]; then
    skip "the Debian package" "no package in $build (packaging/check-package.sh builds it)"
else
    check "the Debian package unpacks with its programs and release file" package_unpacks
    start_sim
    wait_for 60 sim_listed_or_gone || true
    check "the installed quarzwell finds quarzwell-sim and its installed release file" installed_tool_detects
    stop_sim
    window_program_check "the installed window program connects to quarzwell-sim and reads the nine settings" \
        "$package_root/usr/bin/quarzwell-connection"
fi

stop_sim
echo "system stage checks: $passed passed, $failed failed, $not_run not run"
[ "$failed" -eq 0 ]
