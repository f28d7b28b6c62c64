#!/bin/busybox sh
# /init of the stage's initramfs: mounts the host's root file system (shared
# read-only over virtio-9p), gives it the writable places a system needs, runs
# the guest checks there and powers off. The host reads the serial console.
/bin/busybox --install -s /bin
export PATH=/bin

give_up() {
    echo "quarzwell-stage: $*"
    echo "quarzwell-stage-exit: 99"
    poweroff -f
}

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
. /stage.env

while read -r module; do
    insmod "/modules/$module" || give_up "cannot load $module"
done < /modules/order

root=/mnt/root
mount -t 9p -o trans=virtio,version=9p2000.L,ro,msize=512000,cache=loose hostroot "$root" \
    || give_up "cannot mount the host's root file system"
# A second view of it that the writable mounts below will not cover.
host=/mnt/host
mkdir -p "$host"
mount -o bind "$root" "$host" || give_up "cannot make a second view of the host's root file system"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount -t devtmpfs devtmpfs "$root/dev"
mkdir -p "$root/dev/pts" "$root/dev/shm"
mount -t devpts devpts "$root/dev/pts"
mount -t tmpfs tmpfs "$root/dev/shm"
mount -t tmpfs tmpfs "$root/tmp"
mount -t tmpfs tmpfs "$root/run"
mount -t tmpfs tmpfs "$root/root"
mount -t tmpfs tmpfs "$root/var/tmp"

# The sources and the build may lie in a place the tmpfs mounts above just
# covered (a checkout under /tmp, say): bring them back from the second view.
for path in "$STAGE_SOURCE" "$STAGE_BUILD" "$STAGE_KERNEL_ROOT"; do
    case "$path" in
        /tmp/*|/run/*|/root/*|/var/tmp/*)
            if [ ! -d "$root$path" ]; then
                mkdir -p "$root$path"
                mount -o bind "$host$path" "$root$path" || give_up "cannot show $path to the guest"
            fi ;;
    esac
done
ip link set lo up 2>/dev/null

chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin TERM=dumb \
    /bin/bash "$STAGE_SCRIPT" "$STAGE_BUILD" "$STAGE_KERNEL_ROOT"
echo "quarzwell-stage-exit: $?"
sync
poweroff -f
