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
check "system ports: list, open, send and receive across two processes, SysEx whole, a port that disappears" \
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
# 3. The command-line tool against quarzwell-sim.

skip "the command-line tool against quarzwell-sim" "the tool has not landed yet"

#------------------------------------------------------------------------------
# 4. The window program under Xvfb.

skip "the window program connects to quarzwell-sim and reads the nine settings" "the program has not landed yet"

stop_sim
echo "system stage checks: $passed passed, $failed failed, $not_run not run"
[ "$failed" -eq 0 ]
