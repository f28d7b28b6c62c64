#!/usr/bin/env bash
# Cross-builds the Windows programs on Debian 12 with MinGW-w64, then their
# installer (NSIS) and a portable zip.
#   scripts/build-windows.sh BUILD_FOLDER [extra cmake arguments...]
# What it makes, under BUILD_FOLDER:
#   app/QuarzwellConnection_artefacts/<type>/Quarzwell Connection.exe, cli/quarzwell.exe,
#   each with the firmware release file beside it;
#   Quarzwell-Connection-<version>-win64-setup.exe and Quarzwell-Connection-<version>-win64.zip.
# The target libraries (libpng and libjpeg from Debian's sources) and the
# build-machine tools (the artwork generator, the release file writer) are
# built once and kept in BUILD_FOLDER. QUARZWELL_HOST_BUILD=FOLDER uses those
# tools from an existing Linux build instead. QUARZWELL_WINDOWS_TARGETS names
# the targets to build (default: the two programs); "none" stops after
# configuring. QUARZWELL_WINDOWS_EXTRA_TARGETS are built with the two programs
# in one run of make (the test stage's test executable), so that both cores
# stay busy; the installer and the zip are made all the same.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: scripts/build-windows.sh BUILD_FOLDER [cmake arguments...]}"
shift
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs="$(nproc)"

timings=()
phase() {
    local name="$1" start end
    shift
    echo "== $name =="
    start=$(date +%s)
    "$@"
    end=$(date +%s)
    timings+=("$(printf '%5d s  %s' $((end - start)) "$name")")
}

install_packages() {
    local packages=(
        g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nsis wine64 wine zip unzip dpkg-dev
        cmake juce-modules-source googletest libcli11-dev
    )
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    if [ ${#missing[@]} -gt 0 ]; then
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
    # The Linux build's tools (the artwork is drawn with the build machine's JUCE).
    [ -n "${QUARZWELL_HOST_BUILD:-}" ] || "$here/scripts/install-dependencies.sh"
}

# Source packages come from the archive this machine already uses: each
# Debian entry of apt's sources again, as deb-src (with its own keyring).
add_source_entries() {
    local list=/etc/apt/sources.list.d/quarzwell-debian-sources sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    [ -f "$list.sources" ] || [ -f "$list.list" ] && return 0
    local stanzas="" lines=""
    # deb822 files: the stanzas of type deb whose URIs hold Debian's archive
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        stanzas+="$(awk -v RS= -v ORS='\n\n' '/(^|\n)Types:([^\n]* )?deb( |\n|$)/ && /URIs:[^\n]*\/debian/ {
            sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file")"$'\n\n'
    done
    # one-line files
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        lines+="$(sed -n 's/^deb\(\s.*\/debian.*\)/deb-src\1/p' "$file")"$'\n'
    done
    if [ -n "${stanzas//[$'\n']/}" ]; then
        printf '%s\n' "$stanzas" | $sudo tee "$list.sources" >/dev/null
    elif [ -n "${lines//[$'\n']/}" ]; then
        printf '%s' "$lines" | $sudo tee "$list.list" >/dev/null
    else
        echo "No Debian archive found in apt's sources." >&2
        return 1
    fi
    $sudo apt-get update -qq
}

# Unpacks a Debian source package into the current folder. The newest version
# listed is sometimes not served (a security update whose .dsc is gone): then
# the versions before it are tried.
fetch_source() {
    local package="$1" version upstream
    for version in $(apt-cache showsrc "$package" | sed -n 's/^Version: //p' | sort -V -r -u); do
        if apt-get source -qq "$package=$version" >/dev/null 2>&1; then
            upstream="${version#*:}"
            find . -maxdepth 1 -mindepth 1 -type d -name "*-${upstream%-*}" -print -quit
            return 0
        fi
        echo "  $package $version could not be fetched; trying the version before it" >&2
    done
    echo "No version of the source package $package could be fetched." >&2
    return 1
}

target_libraries() {
    local libs="$build/target-libs" prefix="$build/target-libs/prefix"
    [ -f "$libs/done" ] && return 0
    add_source_entries
    rm -rf "$libs"
    mkdir -p "$libs/src" "$prefix"
    local toolchain="$here/cmake/MinGW-w64.cmake" source
    (
        cd "$libs/src"
        source="$(fetch_source libjpeg-turbo)"
        cmake -S "$source" -B jpeg-build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF >/dev/null
        cmake --build jpeg-build -j "$jobs" --target jpeg-static >/dev/null
        # JUCE reads libjpeg's internals (it defines JPEG_INTERNALS).
        mkdir -p "$prefix/include" "$prefix/lib"
        cp "$source"/{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} jpeg-build/jconfig.h "$prefix/include/"
        cp jpeg-build/libjpeg.a "$prefix/lib/"
        # JUCE includes jpeglib.h inside a namespace of its own and uses the
        # `boolean` there; the Windows jconfig.h leaves it out once rpcndr.h
        # (from windows.h) has defined one outside: define it always.
        sed -i 's/^#ifndef __RPCNDR_H__/#if 1 \/* always: JUCE reads it inside a namespace *\//' "$prefix/include/jconfig.h"

        source="$(fetch_source libpng1.6)"
        cmake -S "$source" -B png-build -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
            -Wno-dev >/dev/null
        cmake --build png-build -j "$jobs" --target install >/dev/null
    )
    touch "$libs/done"
}

# The artwork generator and the release file writer run on this machine.
host_tools() {
    if [ -n "${QUARZWELL_HOST_BUILD:-}" ]; then
        hostBuild="$(cd "$QUARZWELL_HOST_BUILD" && pwd)"
    else
        hostBuild="$build/host-tools"
        cmake -S "$here" -B "$hostBuild" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
            -DQUARZWELL_BENCHMARKS=OFF >/dev/null
    fi
    cmake --build "$hostBuild" -j "$jobs" --target quarzwell_artwork_pictures quarzwell_firmware_release
}

cross_build() {
    cmake -S "$here" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/MinGW-w64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DQUARZWELL_BENCHMARKS=OFF \
        -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
        -DQUARZWELL_TARGET_LIBS="$build/target-libs/prefix" -DQUARZWELL_HOST_BUILD="$hostBuild" "$@"
    local targets="${QUARZWELL_WINDOWS_TARGETS:-QuarzwellConnection quarzwell ${QUARZWELL_WINDOWS_EXTRA_TARGETS:-}}"
    [ "$targets" = none ] && return 0
    # shellcheck disable=SC2086
    cmake --build "$build" -j "$jobs" --target $targets
}

package() {
    (cd "$build" && cpack -G "NSIS;ZIP" >/dev/null)
    ls -l "$build"/Quarzwell-Connection-*-win64*
}

phase "packages" install_packages
phase "target libraries (libjpeg-turbo, libpng)" target_libraries
phase "build-machine tools (artwork, release file)" host_tools
phase "cross build" cross_build "$@"
if [ -z "${QUARZWELL_WINDOWS_TARGETS:-}" ]; then
    phase "installer and zip" package
fi

echo "== times =="
printf '%s\n' "${timings[@]}"
