#!/usr/bin/env bash
# The system stage: boots Debian's kernel (which has the ALSA sequencer) under
# QEMU, with this machine's root file system shared read-only, and runs
# tests/system/guest-checks.sh there against a build's binaries. The guest's
# console is shown; a failed check or a guest that never reports fails the stage.
#   tests/system/run-stage.sh [BUILD_FOLDER]
# QUARZWELL_STAGE_SCRIPT=PATH runs that script in the guest instead (same
# arguments), for looking around in a guest while working on the stage.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$source_dir/build}" && pwd)"
work="$build/system-stage"
mkdir -p "$work"

# What the stage needs besides the build's own dependencies.
packages=(qemu-system-x86 busybox-static kmod alsa-utils xvfb xauth)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's current kernel, unpacked into the build folder (never installed).
kernel_package() { apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }'; }
package="$(kernel_package)"
if [ -z "$package" ]; then
    $sudo apt-get update -qq
    package="$(kernel_package)"
fi
[ -n "$package" ] || { echo "system stage: no linux-image package found" >&2; exit 1; }
kernel_root="$work/kernel"
if [ ! -f "$kernel_root/.unpacked-$package" ]; then
    rm -rf "$kernel_root" "$work"/*.deb
    mkdir -p "$kernel_root"
    (cd "$work" && apt-get download -q -o APT::Sandbox::User=root "$package" >/dev/null)
    dpkg-deb -x "$work/${package}"_*.deb "$kernel_root"
    rm "$work"/*.deb
    touch "$kernel_root/.unpacked-$package"
fi
kernel_version="$(ls "$kernel_root/lib/modules")"
depmod -b "$kernel_root" "$kernel_version"

cat > "$work/stage.env" <<ENV
STAGE_SCRIPT='${QUARZWELL_STAGE_SCRIPT:-$source_dir/tests/system/guest-checks.sh}'
STAGE_SOURCE='$source_dir'
STAGE_BUILD='$build'
STAGE_KERNEL_ROOT='$kernel_root'
ENV
"$source_dir/tests/system/make-initramfs.sh" "$kernel_root" "$kernel_version" "$work/stage.env" "$work/initramfs.gz"

# Software emulation only: a KVM guest hung at boot on these machines. The
# bound covers a slow boot and every check several times over.
console="$work/console.log"
echo "system stage: booting $package under QEMU (console in $console)"
start=$(date +%s)
set +e
timeout --kill-after=15 1200 qemu-system-x86_64 \
    -accel tcg -cpu max -smp 2 -m 2048 \
    -kernel "$kernel_root/boot/vmlinuz-$kernel_version" -initrd "$work/initramfs.gz" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1" \
    -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
    -display none -monitor none -serial stdio -no-reboot < /dev/null 2>&1 | tr -d '\r' | tee "$console"
qemu_status=${PIPESTATUS[0]}
set -e
echo "system stage: the guest ran $(( $(date +%s) - start )) s"

guest_status="$(sed -n 's/^quarzwell-stage-exit: \([0-9]*\).*/\1/p' "$console" | tail -1)"
if [ "$qemu_status" -ne 0 ] || [ -z "$guest_status" ]; then
    echo "system stage: FAILED: the guest never reported (QEMU exit status $qemu_status); its console is above" >&2
    exit 1
fi
if [ "$guest_status" -ne 0 ]; then
    echo "system stage: FAILED: a check in the guest failed (exit status $guest_status); its console is above" >&2
    exit 1
fi
echo "system stage: passed"
