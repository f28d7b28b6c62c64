#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and starts the program with the
# simulated instrument. Simulator options (see README) go in QUARZWELL_SIMULATOR.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build"

"$here/scripts/install-dependencies.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DQUARZWELL_BENCHMARKS=OFF
# The tool and quarzwell-sim too: the README uses them next.
cmake --build "$build" -j "$(nproc)" --target QuarzwellConnection quarzwell quarzwell-sim
export QUARZWELL_SIMULATOR="${QUARZWELL_SIMULATOR:-1}"
exec "$build/app/QuarzwellConnection_artefacts/RelWithDebInfo/Quarzwell Connection"
