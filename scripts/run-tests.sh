#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds, and runs every test.
#   scripts/run-tests.sh [BUILD_FOLDER] [extra cmake arguments...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build}"
shift || true

"$here/scripts/install-dependencies.sh"
# Tests and benchmarks on, whatever an earlier configure of the same folder
# chose (the run command builds the program alone in build/); the extra
# arguments come last and win.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DQUARZWELL_BENCHMARKS=ON "$@"
cmake --build "$build" -j "$(nproc)"
# GUI tests need an X display: every test runs under a virtual one. It runs no
# window manager, so the tests intern the atoms JUCE expects; -noreset keeps
# them while test processes come and go (a bare Xvfb resets, atoms and all,
# whenever its last client leaves).
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j 2
